// Reading a STEP file through OpenCASCADE: the reader's messages are collected instead of
// printed, the file is transferred into an XCAF document in millimetres, and its products and
// occurrences are taken from the document's shape tool.
#include "step_reader.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <NCollection_DataMap.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <TDF_LabelMapHasher.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopoDS_Shape.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Collects what the reader says at fail level and above, one message after another.
class MessageCollector : public Message_Printer {
public:
    std::string text;

protected:
    void send(const TCollection_AsciiString &message, const Message_Gravity gravity) const override
    {
        if (gravity < Message_Fail)
            return;
        std::string line = message.ToCString();
        // the parser frames its messages in stars: "**** ERR StepFile : ... ****"
        std::size_t start = line.find_first_not_of("* \n");
        std::size_t end = line.find_last_not_of("* \n");
        line = start == std::string::npos ? "" : line.substr(start, end - start + 1);
        if (line.rfind("ERR ", 0) == 0)
            line.erase(0, 4);
        std::string &all = const_cast<std::string &>(text);
        if (!line.empty())
            all += (all.empty() ? "" : "; ") + line;
    }
};

// While it lives, the default messenger's messages go to a collector instead of its printers.
class CollectedMessages {
public:
    CollectedMessages() : saved_(Message::DefaultMessenger()->Printers())
    {
        Message::DefaultMessenger()->ChangePrinters().Clear();
        Message::DefaultMessenger()->AddPrinter(collector_);
    }
    ~CollectedMessages() { Message::DefaultMessenger()->ChangePrinters() = saved_; }
    CollectedMessages(const CollectedMessages &) = delete;
    CollectedMessages &operator=(const CollectedMessages &) = delete;

    const std::string &text() const { return collector_->text; }

private:
    Message_SequenceOfPrinters saved_;
    Handle(MessageCollector) collector_ = new MessageCollector;
};

std::string utf8_name(const TDF_Label &label)
{
    Handle(TDataStd_Name) name;
    if (!label.FindAttribute(TDataStd_Name::GetID(), name))
        return "";
    return TCollection_AsciiString(name->Get()).ToCString();   // no replacement: UTF-8
}

// A placement as the scene keeps it; false for a scaled or mirrored one, which no rigid
// frame can hold.
bool rigid_position(const gp_Trsf &trsf, Transform &position)
{
    if (std::fabs(trsf.ScaleFactor() - 1.0) > 1e-9)
        return false;
    const gp_Mat &m = trsf.HVectorialPart();
    const gp_XYZ &o = trsf.TranslationPart();
    position = frame({o.X(), o.Y(), o.Z()}, {m(1, 1), m(2, 1), m(3, 1)}, {m(1, 2), m(2, 2), m(3, 2)});
    return true;
}

struct Walker {
    Handle(XCAFDoc_ShapeTool) shapes;
    StepAssembly &out;
    NCollection_DataMap<TDF_Label, std::size_t, TDF_LabelMapHasher> index;
    NCollection_DataMap<TDF_Label, bool, TDF_LabelMapHasher> open;   // products being read
    std::string error;

    bool occurrence(const TDF_Label &label, const TDF_Label &product, const gp_Trsf &trsf,
                    const std::string &parent, StepOccurrence &occ)
    {
        occ.name = utf8_name(label);
        if (!rigid_position(trsf, occ.position)) {
            error = "occurrence \"" + occ.name + "\" of \"" + utf8_name(product) + "\" in \"" +
                    parent + "\" is scaled or mirrored: only rigid placements can be imported";
            return false;
        }
        return add_product(product, occ.product);
    }

    // The product at label, its occurrences' products first; at the end of out.products.
    bool add_product(const TDF_Label &label, std::size_t &at)
    {
        if (const std::size_t *known = index.Seek(label)) {
            at = *known;
            return true;
        }
        if (open.IsBound(label)) {
            error = "product \"" + utf8_name(label) + "\" holds itself";
            return false;
        }
        open.Bind(label, true);
        StepProduct product;
        product.name = utf8_name(label);
        TDF_LabelSequence components;
        if (XCAFDoc_ShapeTool::IsAssembly(label))
            XCAFDoc_ShapeTool::GetComponents(label, components);
        for (const TDF_Label &component : components) {
            TDF_Label referred;
            if (!XCAFDoc_ShapeTool::GetReferredShape(component, referred))
                continue;
            StepOccurrence occ;
            if (!occurrence(component, referred,
                            XCAFDoc_ShapeTool::GetLocation(component).Transformation(),
                            product.name, occ))
                return false;
            product.occurrences.push_back(std::move(occ));
        }
        set_box(label, product);
        open.UnBind(label);
        at = out.products.size();
        index.Bind(label, at);
        out.products.push_back(std::move(product));
        return true;
    }

    // A part's box from its shape; an assembly's from its occurrences' boxes where they sit.
    void set_box(const TDF_Label &label, StepProduct &product)
    {
        if (!product.occurrences.empty()) {
            product.has_box = placed_box(out, product.occurrences, product.box_min, product.box_max);
            return;
        }
        Bnd_Box box;
        BRepBndLib::AddOptimal(XCAFDoc_ShapeTool::GetShape(label), box, false, false);
        if (box.IsVoid())
            return;
        Vec3 &lo = product.box_min, &hi = product.box_max;
        box.Get(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
        product.has_box = true;
    }
};

}  // namespace

bool placed_box(const StepAssembly &step, const std::vector<StepOccurrence> &occurrences,
                Vec3 &box_min, Vec3 &box_max)
{
    bool any = false;
    for (const StepOccurrence &occ : occurrences) {
        const StepProduct &child = step.products[occ.product];
        if (!child.has_box)
            continue;
        for (int corner = 0; corner < 8; ++corner) {
            Vec3 p = occ.position.origin();
            for (int axis = 0; axis < 3; ++axis) {
                double v = (corner >> axis & 1) ? child.box_max[axis] : child.box_min[axis];
                for (int i = 0; i < 3; ++i)
                    p[i] += v * occ.position.axis(axis)[i];
            }
            for (int i = 0; i < 3; ++i) {
                box_min[i] = any ? std::min(box_min[i], p[i]) : p[i];
                box_max[i] = any ? std::max(box_max[i], p[i]) : p[i];
            }
            any = true;
        }
    }
    return any;
}

bool read_step(const std::string &path, StepAssembly &out, std::string &error)
{
    if (std::FILE *file = std::fopen(path.c_str(), "rb")) {
        std::fclose(file);
    } else {
        error = path + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    CollectedMessages messages;
    STEPCAFControl_Reader reader;
    reader.SetNameMode(true);
    reader.SetColorMode(false);
    reader.SetLayerMode(false);
    reader.SetPropsMode(false);
    reader.SetGDTMode(false);
    reader.SetMatMode(false);
    reader.SetViewMode(false);
    auto said = [&](const std::string &otherwise) {
        return messages.text().empty() ? otherwise : messages.text();
    };
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) {
        error = path + ": cannot be read as STEP: " + said("the reader gave no reason");
        return false;
    }
    Handle(XCAFApp_Application) application = XCAFApp_Application::GetApplication();
    Handle(TDocStd_Document) document;
    application->NewDocument("MDTV-XCAF", document);
    XCAFDoc_DocumentTool::SetLengthUnit(document, 0.001);   // millimetres, whatever the file's
    bool done = reader.Transfer(document);
    Walker walker{XCAFDoc_DocumentTool::ShapeTool(document->Main()), out, {}, {}, {}};
    TDF_LabelSequence roots;
    if (done)
        walker.shapes->GetFreeShapes(roots);
    if (!done || roots.IsEmpty())
        error = path + ": " + said("holds no product with a shape");
    for (const TDF_Label &root : roots) {
        StepOccurrence occ;
        if (!walker.occurrence(root, root, XCAFDoc_ShapeTool::GetShape(root).Location().Transformation(),
                               path, occ)) {
            error = path + ": " + walker.error;
            break;
        }
        out.roots.push_back(std::move(occ));
    }
    application->Close(document);
    return error.empty();
}
