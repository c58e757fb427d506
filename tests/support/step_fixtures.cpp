// STEP files made with OpenCASCADE's writer (step_fixtures.h).
#include "step_fixtures.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Reader.hxx>
#include <TDataStd_Name.hxx>
#include <TopLoc_Location.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <gp_Ax1.hxx>
#include <gp_Vec.hxx>

namespace {

// The writer's statistics and the reader's warnings are left unsaid: only failures are printed.
void quiet()
{
    // The default messenger belongs to the whole process, so the level stays set after the builder
    // that set it is gone.
    for (const Handle(Message_Printer) & printer : Message::DefaultMessenger()->Printers())
        printer->SetTraceLevel(Message_Fail);
}

void name_label(const TDF_Label &label, const std::string &name)
{
    // With the flag true the bytes are decoded as UTF-8; without it each byte of a non-ASCII name
    // would become a character of its own.
    TDataStd_Name::Set(label, TCollection_ExtendedString(name.c_str(), true));   // UTF-8
}

bool write_document(const Handle(TDocStd_Document) & document, const std::string &path)
{
    STEPCAFControl_Writer writer;
    // A failed transfer ends it here, so no file is written from a document that was only partly
    // translated.
    return writer.Transfer(document, STEPControl_AsIs) &&
           writer.Write(path.c_str()) == IFSelect_RetDone;
}

}   // namespace

Handle(TDocStd_Document) read_document(const std::string &path)
{
    Handle(TDocStd_Document) document;
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);
    // The unit is given in metres, so 0.001 is a millimetre; it is set before the transfer, which
    // fills the document with lengths.
    XCAFDoc_DocumentTool::SetLengthUnit(document, 0.001);
    STEPCAFControl_Reader reader;
    if (reader.ReadFile(path.c_str()) == IFSelect_RetDone && reader.Transfer(document))
        return document;
    // The application keeps a document open until it is closed, and a caller given a null handle
    // could not close this one.
    XCAFApp_Application::GetApplication()->Close(document);
    return {};
}

StepBuilder::StepBuilder()
{
    quiet();
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);
    XCAFDoc_DocumentTool::SetLengthUnit(document, 0.001);
    // The tool works on the labels of this document, so it and the labels the builder hands out
    // are of use only until the destructor closes the document.
    shapes = XCAFDoc_DocumentTool::ShapeTool(document->Main());
}

StepBuilder::~StepBuilder()
{
    XCAFApp_Application::GetApplication()->Close(document);
}

TDF_Label StepBuilder::part(const std::string &name, double dx, double dy, double dz)
{
    // The false keeps the shape one product instead of splitting it into an assembly.
    TDF_Label label = shapes->AddShape(BRepPrimAPI_MakeBox(dx, dy, dz).Shape(), false);
    name_label(label, name);
    return label;
}

TDF_Label StepBuilder::part(const std::string &name, const TopoDS_Shape &shape)
{
    // Here the false matters for a compound, whose members would otherwise become components of
    // their own.
    TDF_Label label = shapes->AddShape(shape, false);
    name_label(label, name);
    return label;
}

TopoDS_Shape read_shape(const std::string &path)
{
    STEPControl_Reader reader;
    // A file that reads well but yields no root counts as a failure too. Several roots would come
    // back from OneShape as one compound.
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone || reader.TransferRoots() == 0)
        return {};
    return reader.OneShape();
}

TDF_Label StepBuilder::assembly(const std::string &name)
{
    // The label starts as an empty top-level shape; add gives it its components.
    TDF_Label label = shapes->NewShape();
    name_label(label, name);
    return label;
}

void StepBuilder::add(const TDF_Label &assembly, const TDF_Label &product, const gp_Trsf &where,
                      const std::string &name)
{
    // The component refers to the product and carries only a location, so one product can be
    // placed many times without its geometry being copied.
    TDF_Label component = shapes->AddComponent(assembly, product, TopLoc_Location(where));
    if (!name.empty())
        name_label(component, name);
}

bool StepBuilder::write(const std::string &path)
{
    // Adding components changes the assemblies' contents, so their compounds are rebuilt before
    // the document is transferred.
    shapes->UpdateAssemblies();
    return write_document(document, path);
}

gp_Trsf placement(double x, double y, double z, double angle, double mx, double my, double mz)
{
    gp_Trsf turn, move;
    // gp_Dir scales the axis to length 1, so any length will do except zero, which it refuses with
    // an exception.
    turn.SetRotation(gp_Ax1(gp::Origin(), gp_Dir(x, y, z)), angle);
    move.SetTranslation(gp_Vec(mx, my, mz));
    // The right-hand factor acts first. A quarter turn about z with a move of (10, 0, 0) takes (1,
    // 0, 0) to (0, 1, 0) and then to (10, 1, 0).
    return move * turn;
}

bool write_large_assembly(const std::string &path, int groups, int each)
{
    StepBuilder step;
    TDF_Label parts[5];
    // The sizes run from 10 x 20 x 5 to 14 x 20 x 13, so no two parts are alike.
    for (int p = 0; p < 5; ++p)
        parts[p] = step.part("part" + std::to_string(p), 10 + p, 20, 5 + 2 * p);
    TDF_Label top = step.assembly("plant");
    for (int g = 0; g < groups; ++g) {
        TDF_Label group = step.assembly("group" + std::to_string(g));
        // Parts are taken in rotation, so with each below 5 the later ones are never placed and
        // stay roots beside the top. The axis is never zero, its x being 1. For g = 1 and i = 4,
        // part4 turns by 1.4 about (1, 1, 2) and moves by (120, 0.5, -1).
        for (int i = 0; i < each; ++i)
            step.add(group, parts[i % 5],
                     placement(1, i % 3, 2, 0.1 * i + g, 30.0 * i, 0.5 * g, -0.25 * i),
                     "p" + std::to_string(i));
        step.add(top, group, placement(0, 0, 1, 0.01 * g, 0, 100.0 * g, 0),
                 "g" + std::to_string(g));
    }
    return step.write(path);
}

std::string chain_text(int depth)
{
    std::string text =
        "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('chain'),'2;1');\n"
        "FILE_NAME('chain','2026-01-01T00:00:00',('a'),('b'),'c','d','e');\n"
        "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\nENDSEC;\nDATA;\n"
        "#1=APPLICATION_CONTEXT('automotive design');\n#2=PRODUCT_CONTEXT('',#1,'mechanical');\n"
        "#3=PRODUCT_DEFINITION_CONTEXT('part definition',#1,'design');\n"
        "#4=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#5))"
        "REPRESENTATION_CONTEXT('',''));\n#5=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));"
        "\n"
        "#6=CARTESIAN_POINT('',(0.,0.,0.));\n#7=DIRECTION('',(0.,0.,1.));\n#8=DIRECTION('',(1.,0.,"
        "0.));\n"
        "#9=AXIS2_PLACEMENT_3D('',#6,#7,#8);\n#10=CARTESIAN_POINT('',(1.,0.,0.));\n"
        "#11=AXIS2_PLACEMENT_3D('',#10,#7,#8);\n";
    // product k: #(100 + 20k) to #(105 + 20k); the occurrence of product k + 1 in k: from #(106 +
    // 20k)
    auto id = [](int k, int offset) { return "#" + std::to_string(100 + 20 * k + offset); };
    // Each product has 20 ids and uses at most offsets 0 to 10, so none collide: product 0 has
    // #100 to #110, product 1 starts at #120, and the shared records end at #11.
    for (int k = 0; k <= depth; ++k) {
        const std::string name = "'p" + std::to_string(k) + "'";
        // The representation lists only the two frames #9 and #11, which the transformation below
        // refers to.
        text += id(k, 0) + "=PRODUCT(" + name + "," + name + ",'',(#2));\n" + id(k, 1) +
                "=PRODUCT_DEFINITION_FORMATION('',''," + id(k, 0) + ");\n" + id(k, 2) +
                "=PRODUCT_DEFINITION('design',''," + id(k, 1) + ",#3);\n" + id(k, 3) +
                "=PRODUCT_DEFINITION_SHAPE('',''," + id(k, 2) + ");\n" + id(k, 4) +
                "=SHAPE_REPRESENTATION('',(#9,#11),#4);\n" + id(k, 5) +
                "=SHAPE_DEFINITION_REPRESENTATION(" + id(k, 3) + "," + id(k, 4) + ");\n";
        // The last product holds nothing; an occurrence here would refer to records of a product
        // that is never written. With depth 0 the text has one product and no occurrence.
        if (k == depth)
            break;
        const std::string o = "'o" + std::to_string(k + 1) + "'";
        // These records refer ahead to product k + 1, written on the next turn; STEP allows that.
        // Going from #9 to #11 moves the child 1 mm along x. With depth 2, p0 holds p1 as o1 and
        // p1 holds p2 as o2.
        text += id(k, 6) + "=NEXT_ASSEMBLY_USAGE_OCCURRENCE(" + o + "," + o + ",''," + id(k, 2) +
                "," + id(k + 1, 2) + ",$);\n" + id(k, 7) + "=PRODUCT_DEFINITION_SHAPE('',''," +
                id(k, 6) + ");\n" + id(k, 8) + "=(REPRESENTATION_RELATIONSHIP('',''," +
                id(k + 1, 4) + "," + id(k, 4) +
                ")"
                "REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(" +
                id(k, 9) +
                ")"
                "SHAPE_REPRESENTATION_RELATIONSHIP());\n" +
                id(k, 9) + "=ITEM_DEFINED_TRANSFORMATION('','',#9,#11);\n" + id(k, 10) +
                "=CONTEXT_DEPENDENT_SHAPE_REPRESENTATION(" + id(k, 8) + "," + id(k, 7) + ");\n";
    }
    return text + "ENDSEC;\nEND-ISO-10303-21;\n";
}
