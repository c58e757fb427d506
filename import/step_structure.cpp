// The structure of one parsed STEP file (step_structure.h): one pass over the parser's entities
// finds the products, their shape definitions, the occurrences and their placements and the
// files named for a product's shape; then each occurrence is placed through its
// ITEM_DEFINED_TRANSFORMATION, every entity on the way checked for its type and its numbers.
#include "step_structure.h"

#include <Interface_Check.hxx>
#include <STEPConstruct_UnitContext.hxx>
#include <StepBasic_DocumentFile.hxx>
#include <StepBasic_Product.hxx>
#include <StepBasic_ProductDefinitionFormation.hxx>
#include <StepGeom_Axis2Placement3d.hxx>
#include <StepGeom_CartesianPoint.hxx>
#include <StepGeom_Direction.hxx>
#include <StepGeom_GeomRepContextAndGlobUnitAssCtxAndGlobUncertaintyAssCtx.hxx>
#include <StepGeom_GeometricRepresentationContextAndGlobalUnitAssignedContext.hxx>
#include <StepRepr_GlobalUnitAssignedContext.hxx>
#include <StepRepr_ItemDefinedTransformation.hxx>
#include <StepRepr_NextAssemblyUsageOccurrence.hxx>
#include <StepRepr_ProductDefinitionShape.hxx>
#include <StepRepr_PropertyDefinitionRepresentation.hxx>
#include <StepRepr_Representation.hxx>
#include <StepRepr_RepresentationRelationshipWithTransformation.hxx>
#include <StepShape_ContextDependentShapeRepresentation.hxx>
#include <StepShape_ShapeDefinitionRepresentation.hxx>
#include <StepVisual_ColourRgb.hxx>
#include <StepVisual_ContextDependentOverRidingStyledItem.hxx>
#include <StepVisual_DraughtingPreDefinedColour.hxx>
#include <StepVisual_FillAreaStyle.hxx>
#include <StepVisual_FillAreaStyleColour.hxx>
#include <StepVisual_OverRidingStyledItem.hxx>
#include <StepVisual_PreDefinedItem.hxx>
#include <StepVisual_PresentationStyleAssignment.hxx>
#include <StepVisual_StyledItem.hxx>
#include <StepVisual_SurfaceSideStyle.hxx>
#include <StepVisual_SurfaceStyleFillArea.hxx>
#include <StepVisual_SurfaceStyleUsage.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <gp_Ax3.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "shown.h"   // shown_input

namespace {

using Entity = const Standard_Transient *;

std::string text(const Handle(TCollection_HAsciiString) & s)
{
    return s.IsNull() ? "" : s->ToCString();
}

// The entities a structure is made of, found in one pass over the model.
struct Index {
    std::unordered_map<Entity, std::size_t> product;   // product definition -> products
    std::unordered_map<Entity, Handle(StepRepr_ProductDefinitionShape)>
        shape;   // of a definition or an occurrence
    std::unordered_map<Entity, Handle(StepRepr_Representation)> representation;   // of a shape
    std::unordered_map<Entity, std::vector<Handle(StepShape_ContextDependentShapeRepresentation)>>
        placements;
    std::unordered_map<Entity, Handle(StepBasic_DocumentFile)>
        document;                                     // that defines a representation
    std::unordered_map<Entity, double> millimetres;   // per context: its length unit
    std::vector<Handle(StepRepr_NextAssemblyUsageOccurrence)> occurrences;
};

// The numbers of a point (the parser keeps at most 3) or a direction.
std::vector<double> coordinates(const Handle(Standard_Transient) & entity)
{
    std::vector<double> numbers;
    if (auto point = Handle(StepGeom_CartesianPoint)::DownCast(entity))
        for (int i = 1; i <= std::min(3, point->NbCoordinates()); ++i)
            numbers.push_back(point->CoordinatesValue(i));
    else if (auto direction = Handle(StepGeom_Direction)::DownCast(entity))
        for (int i = 1; i <= direction->NbDirectionRatios(); ++i)
            numbers.push_back(direction->DirectionRatiosValue(i));
    return numbers;
}

// A colour's 0xRRGGBB: each of red, green and blue from 0 to 1 (clamped) to 0 to 255.
std::uint32_t rgb_of(double red, double green, double blue)
{
    std::uint32_t rgb = 0;
    for (double v : {red, green, blue})
        rgb = rgb << 8 | static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    return rgb;
}

// The colour of COLOUR_RGB, or of DRAUGHTING_PRE_DEFINED_COLOUR by its name; false for another.
bool colour_of(const Handle(StepVisual_Colour) & colour, std::uint32_t &rgb)
{
    if (auto given = Handle(StepVisual_ColourRgb)::DownCast(colour)) {
        if (!std::isfinite(given->Red()) || !std::isfinite(given->Green()) ||
            !std::isfinite(given->Blue()))
            return false;
        rgb = rgb_of(given->Red(), given->Green(), given->Blue());
        return true;
    }
    auto named = Handle(StepVisual_DraughtingPreDefinedColour)::DownCast(colour);
    if (named.IsNull() || named->GetPreDefinedItem().IsNull())
        return false;
    static const std::pair<const char *, std::uint32_t> predefined[] = {
        {"red", 0xff0000},     {"green", 0x00ff00}, {"blue", 0x0000ff},  {"yellow", 0xffff00},
        {"magenta", 0xff00ff}, {"cyan", 0x00ffff},  {"black", 0x000000}, {"white", 0xffffff},
    };
    const std::string name = text(named->GetPreDefinedItem()->Name());
    for (const auto &[known, value] : predefined)
        if (name == known) {
            rgb = value;
            return true;
        }
    return false;
}

// The surface colour a styled item gives: its styles' surface style usage, side style, fill
// area, fill area style, fill colour; the first found.
bool surface_colour(const Handle(StepVisual_StyledItem) & styled, std::uint32_t &rgb)
{
    for (int a = 1; a <= styled->NbStyles(); ++a) {
        const Handle(StepVisual_PresentationStyleAssignment) &assignment = styled->StylesValue(a);
        if (assignment.IsNull())
            continue;
        for (int s = 1; s <= assignment->NbStyles(); ++s) {
            Handle(StepVisual_SurfaceStyleUsage) usage =
                assignment->StylesValue(s).SurfaceStyleUsage();
            Handle(StepVisual_SurfaceSideStyle) side = usage.IsNull() ? nullptr : usage->Style();
            for (int e = 1; !side.IsNull() && e <= side->NbStyles(); ++e) {
                Handle(StepVisual_SurfaceStyleFillArea) fill =
                    side->StylesValue(e).SurfaceStyleFillArea();
                Handle(StepVisual_FillAreaStyle) area = fill.IsNull() ? nullptr : fill->FillArea();
                for (int f = 1; !area.IsNull() && f <= area->NbFillStyles(); ++f) {
                    Handle(StepVisual_FillAreaStyleColour) colour =
                        area->FillStylesValue(f).FillAreaStyleColour();
                    if (!colour.IsNull() && colour_of(colour->FillColour(), rgb))
                        return true;
                }
            }
        }
    }
    return false;
}

// The product structure of one parsed file: its products, their occurrences and placements.
class StructureReader {
public:
    StructureReader(const Handle(StepData_StepModel) & model, Doubts &doubts, FileStructure &out)
        : model_(model), doubts_(doubts), out_(out)
    {
    }

    bool run()
    {
        for (int i = 1; i <= model_->NbEntities(); ++i)
            if (!readable(i) || !take(model_->Value(i)))
                return false;
        set_documents();
        for (const auto &occurrence : index_.occurrences)
            if (!place(occurrence))
                return false;
        return true;
    }

private:
    std::string label(const Handle(Standard_Transient) & entity) const
    {
        return entity_label(model_, entity);
    }

    // An entity the parser could not read whole (a reference to nothing or to an entity of
    // another type, a missing value) stops the reading, with the parser's own words; one it
    // read in part (a value it left out) is a doubt. The entity's label is made only for a
    // message (making it for every entity was half this reading).
    bool readable(int i)
    {
        const Handle(Standard_Transient) &entity = model_->Value(i);
        if (!model_->IsErrorEntity(i)) {
            const Handle(Interface_Check) &check = model_->Check(i, true);
            if (!check.IsNull() && check->NbWarnings() > 0 &&
                !doubts_.doubt(label(entity) + ": " + shown_input(check->CWarning(1), 300)))
                return false;
            return finite_numbers(entity);
        }
        const std::string what = label(entity);
        const Handle(Interface_Check) &global = model_->GlobalCheck();   // references to nothing
        for (int k = 1; k <= global->NbFails(); ++k)
            if (std::string(global->CFail(k)).find("Ent.Id." + what + " ") != std::string::npos)
                return doubts_.fail(what + ": " + shown_input(global->CFail(k), 300));
        for (bool syntactic : {true, false}) {
            const Handle(Interface_Check) &check = model_->Check(i, syntactic);
            if (!check.IsNull() && check->NbFails() > 0)
                return doubts_.fail(what + ": " + shown_input(check->CFail(1), 300));
        }
        return doubts_.fail(what + ": cannot be read");
    }

    // The coordinates of points and directions, wherever they are, are numbers a double holds.
    bool finite_numbers(const Handle(Standard_Transient) & entity)
    {
        for (double v : coordinates(entity))
            if (!std::isfinite(v))
                return doubts_.fail(label(entity) + ": a number out of range");
        return true;
    }

    // Files the entity in the index.
    bool take(const Handle(Standard_Transient) & entity)
    {
        if (auto definition = Handle(StepBasic_ProductDefinition)::DownCast(entity))
            return add_product(definition);
        if (auto styled = Handle(StepVisual_StyledItem)::DownCast(entity))
            return add_style(styled);
        if (auto occurrence = Handle(StepRepr_NextAssemblyUsageOccurrence)::DownCast(entity)) {
            index_.occurrences.push_back(occurrence);
        } else if (auto placement =
                       Handle(StepShape_ContextDependentShapeRepresentation)::DownCast(entity)) {
            if (!placement->RepresentedProductRelation().IsNull())
                index_.placements[placement->RepresentedProductRelation().get()].push_back(
                    placement);
        } else if (auto shape = Handle(StepRepr_ProductDefinitionShape)::DownCast(entity)) {
            index_.shape.emplace(shape->Definition().Value().get(), shape);
        } else if (auto used =
                       Handle(StepRepr_PropertyDefinitionRepresentation)::DownCast(entity)) {
            Handle(StepRepr_PropertyDefinition) property = used->Definition().PropertyDefinition();
            if (property.IsNull() || used->UsedRepresentation().IsNull())
                return true;
            if (Handle(StepShape_ShapeDefinitionRepresentation)::DownCast(entity))
                index_.representation.emplace(property.get(), used->UsedRepresentation());
            else if (auto file = property->Definition().DocumentFile())
                index_.document.emplace(used->UsedRepresentation().get(), file);
        }
        return true;
    }

    bool add_product(const Handle(StepBasic_ProductDefinition) & definition)
    {
        Handle(StepBasic_Product) product;
        if (!definition->Formation().IsNull())
            product = definition->Formation()->OfProduct();
        if (product.IsNull())
            return doubts_.fail(label(definition) + ": a product definition without a product");
        FileProduct p;
        p.name = text(product->Name()).empty() ? text(product->Id()) : text(product->Name());
        p.label = label(definition);
        p.definition = definition;
        index_.product.emplace(definition.get(), out_.products.size());
        out_.products.push_back(std::move(p));
        return true;
    }

    // The colour a styled item gives its item. A style for one occurrence of a product in an
    // assembly (CONTEXT_DEPENDENT_OVER_RIDING_STYLED_ITEM) is not a colour of the part's own.
    bool add_style(const Handle(StepVisual_StyledItem) & styled)
    {
        std::uint32_t rgb = 0;
        if (styled->Item().IsNull() ||
            styled->IsKind(STANDARD_TYPE(StepVisual_ContextDependentOverRidingStyledItem)) ||
            !surface_colour(styled, rgb))
            return true;
        if (styled->IsKind(STANDARD_TYPE(StepVisual_OverRidingStyledItem)))
            out_.colours[styled->Item().get()] = rgb;
        else
            out_.colours.emplace(styled->Item().get(), rgb);
        return true;
    }

    // The shape representation of a product definition or an occurrence; null when it has none.
    Handle(StepRepr_Representation) representation(Entity of) const
    {
        auto shape = index_.shape.find(of);
        if (shape == index_.shape.end())
            return nullptr;
        auto used = index_.representation.find(shape->second.get());
        return used == index_.representation.end() ? nullptr : used->second;
    }

    // After the pass: the file each product's shape representation is defined in.
    void set_documents()
    {
        for (FileProduct &p : out_.products) {
            Handle(StepRepr_Representation) used = representation(p.definition.get());
            auto file = used.IsNull() ? index_.document.end() : index_.document.find(used.get());
            if (file == index_.document.end())
                continue;
            p.document = text(file->second->Id()).empty() ? text(file->second->Name())
                                                          : text(file->second->Id());
            p.document_label = label(file->second);
        }
    }

    // The occurrence in its parent, placed by its one context-dependent shape representation.
    bool place(const Handle(StepRepr_NextAssemblyUsageOccurrence) & occurrence)
    {
        FileOccurrence o;
        o.label = label(occurrence);
        o.name =
            text(occurrence->Name()).empty() ? text(occurrence->Id()) : text(occurrence->Name());
        auto in = index_.product.find(occurrence->RelatingProductDefinition().get());
        auto of = index_.product.find(occurrence->RelatedProductDefinition().get());
        if (in == index_.product.end() || of == index_.product.end())
            return doubts_.fail(
                o.label + ": an occurrence without the product it is in or the product it places");
        o.parent = in->second;
        o.child = of->second;
        const std::string what = o.label + ": occurrence " + quoted_name(o.name) + " of " +
                                 quoted_name(out_.products[o.child].name) + " in " +
                                 quoted_name(out_.products[o.parent].name);
        auto shape = index_.shape.find(occurrence.get());
        auto placements = shape == index_.shape.end() ? index_.placements.end()
                                                      : index_.placements.find(shape->second.get());
        if (placements == index_.placements.end()) {
            if (!doubts_.doubt(what + " has no placement; taken at its parent's origin"))
                return false;
        } else {
            if (placements->second.size() > 1 &&
                !doubts_.doubt(what + " has " + std::to_string(placements->second.size()) +
                               " placements; the first, " + label(placements->second.front()) +
                               ", taken"))
                return false;
            if (!position(placements->second.front(), occurrence->RelatingProductDefinition().get(),
                          occurrence->RelatedProductDefinition().get(), o.position))
                return false;
        }
        out_.occurrences.push_back(std::move(o));
        return true;
    }

    // The placement a context-dependent shape representation gives: the frame of the
    // transformation's item in the placed product's representation moved onto the frame of its
    // item in the parent's.
    bool position(const Handle(StepShape_ContextDependentShapeRepresentation) & placement,
                  Entity parent, Entity child, Transform &out)
    {
        auto relation = Handle(StepRepr_RepresentationRelationshipWithTransformation)::DownCast(
            placement->RepresentationRelation());
        Handle(StepRepr_ItemDefinedTransformation) items;
        if (!relation.IsNull())
            items = relation->TransformationOperator().ItemDefinedTransformation();
        if (items.IsNull() || relation->Rep1().IsNull() || relation->Rep2().IsNull())
            return doubts_.fail(
                label(placement) +
                ": a placement other than by an item-defined "
                "transformation between two representations, which is not supported");
        // The relationship places its first representation in its second; some files relate
        // the parent's first, the placed product's second.
        bool reversed =
            relation->Rep1() == representation(parent) && relation->Rep2() == representation(child);
        gp_Ax3 first, second;
        if (!frame(items->TransformItem1(), relation->Rep1(), first) ||
            !frame(items->TransformItem2(), relation->Rep2(), second))
            return false;
        const gp_Ax3 &from = reversed ? second : first, &to = reversed ? first : second;
        gp_Trsf trsf;
        trsf.SetDisplacement(from, to);
        const gp_Mat &m = trsf.HVectorialPart();
        const gp_XYZ &o = trsf.TranslationPart();
        out = ::frame({o.X(), o.Y(), o.Z()}, {m(1, 1), m(2, 1), m(3, 1)},
                      {m(1, 2), m(2, 2), m(3, 2)});
        return true;
    }

    // A point's or a direction's three numbers; fewer stop the reading.
    bool three(const Handle(Standard_Transient) & entity, gp_XYZ &out)
    {
        std::vector<double> numbers = coordinates(entity);
        if (numbers.size() != 3)
            return doubts_.fail(label(entity) + ": " + std::to_string(numbers.size()) +
                                " coordinates where 3 are expected");
        out.SetCoord(numbers[0], numbers[1], numbers[2]);
        return true;
    }

    // The frame of an AXIS2_PLACEMENT_3D as the schema defines it: the axis (0, 0, 1) when it
    // is not given; the reference direction projected onto the plane normal to the axis, or
    // when not given, (1, 0, 0) (or (0, 1, 0) for an axis along x). The origin in millimetres.
    bool frame(const Handle(StepRepr_RepresentationItem) & item,
               const Handle(StepRepr_Representation) & in, gp_Ax3 &out)
    {
        auto placement = Handle(StepGeom_Axis2Placement3d)::DownCast(item);
        if (placement.IsNull())
            return doubts_.fail(label(item) + ": not an AXIS2_PLACEMENT_3D, which a placement's "
                                              "transformation is made of");
        const std::string at = label(placement);
        gp_XYZ origin, axis(0, 0, 1), reference;
        if (placement->Location().IsNull())
            return doubts_.fail(at + ": a placement without an origin");
        if (!three(placement->Location(), origin))
            return false;
        if (placement->HasAxis() && !placement->Axis().IsNull()) {
            gp_XYZ given;
            if (!three(placement->Axis(), given))
                return false;
            if (given.Modulus() == 0) {
                if (!doubts_.doubt(at + ": a zero axis; (0, 0, 1) taken"))
                    return false;
            } else {
                axis = given.Normalized();
            }
        }
        bool along_x = axis.IsEqual(gp_XYZ(1, 0, 0), 0) || axis.IsEqual(gp_XYZ(-1, 0, 0), 0);
        const gp_XYZ standard = along_x ? gp_XYZ(0, 1, 0) : gp_XYZ(1, 0, 0);
        reference = standard;
        if (placement->HasRefDirection() && !placement->RefDirection().IsNull()) {
            gp_XYZ given;
            if (!three(placement->RefDirection(), given))
                return false;
            const char *wrong = given.Modulus() == 0 ? "a zero reference direction"
                                : given.Crossed(axis).Modulus() <= 1e-12 * given.Modulus()
                                    ? "a reference direction along the axis"
                                    : nullptr;
            if (wrong && !doubts_.doubt(at + ": " + wrong + "; (" +
                                        (along_x ? "0, 1, 0" : "1, 0, 0") + ") taken"))
                return false;
            if (!wrong)
                reference = given;
        }
        double millimetres = 1;
        if (!unit(in, millimetres))
            return false;
        out = gp_Ax3(gp_Pnt(origin * millimetres), gp_Dir(axis), gp_Dir(reference));
        return true;
    }

    // Millimetres per length unit of the representation's context.
    bool unit(const Handle(StepRepr_Representation) & representation, double &millimetres)
    {
        Handle(StepRepr_RepresentationContext) context = representation->ContextOfItems();
        if (context.IsNull())
            return doubts_.fail(label(representation) + ": a representation without a context");
        auto known = index_.millimetres.find(context.get());
        if (known != index_.millimetres.end()) {
            millimetres = known->second;
            return true;
        }
        Handle(StepRepr_GlobalUnitAssignedContext) units =
            Handle(StepRepr_GlobalUnitAssignedContext)::DownCast(context);
        if (auto both =
                Handle(StepGeom_GeomRepContextAndGlobUnitAssCtxAndGlobUncertaintyAssCtx)::DownCast(
                    context))
            units = both->GlobalUnitAssignedContext();
        else if (auto two =
                     Handle(StepGeom_GeometricRepresentationContextAndGlobalUnitAssignedContext)::
                         DownCast(context))
            units = two->GlobalUnitAssignedContext();
        STEPConstruct_UnitContext factors;
        if (units.IsNull() || factors.ComputeFactors(units) != 0 || !factors.LengthDone() ||
            !std::isfinite(factors.LengthFactor()) || factors.LengthFactor() <= 0)
            return doubts_.fail(label(context) + ": a context without a length unit");
        millimetres = factors.LengthFactor();
        index_.millimetres.emplace(context.get(), millimetres);
        return true;
    }

    Handle(StepData_StepModel) model_;
    Doubts &doubts_;
    FileStructure &out_;
    Index index_;
};

}   // namespace

bool Doubts::doubt(const std::string &what)
{
    if (!lenient)
        return fail(what);
    warnings.push_back(shown_input(file) + ": " + what);
    return true;
}

bool Doubts::fail(const std::string &what)
{
    error = shown_input(file) + ": " + what;
    return false;
}

std::string quoted_name(const std::string &name)
{
    return "\"" + shown_input(name) + "\"";
}

std::string entity_label(const Handle(StepData_StepModel) & model,
                         const Handle(Standard_Transient) & entity)
{
    return "#" + std::to_string(model->IdentLabel(entity));
}

bool read_structure(const Handle(StepData_StepModel) & model, Doubts &doubts, FileStructure &out)
{
    return StructureReader(model, doubts, out).run();
}
