// STEP files made with OpenCASCADE's writer (step_fixtures.h).
#include "step_fixtures.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <STEPCAFControl_Writer.hxx>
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
    for (const Handle(Message_Printer) &printer : Message::DefaultMessenger()->Printers())
        printer->SetTraceLevel(Message_Fail);
}

void name_label(const TDF_Label &label, const std::string &name)
{
    TDataStd_Name::Set(label, TCollection_ExtendedString(name.c_str(), true));   // UTF-8
}

bool write_document(const Handle(TDocStd_Document) &document, const std::string &path)
{
    STEPCAFControl_Writer writer;
    return writer.Transfer(document, STEPControl_AsIs) &&
           writer.Write(path.c_str()) == IFSelect_RetDone;
}

}  // namespace

StepBuilder::StepBuilder()
{
    quiet();
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);
    XCAFDoc_DocumentTool::SetLengthUnit(document, 0.001);
    shapes = XCAFDoc_DocumentTool::ShapeTool(document->Main());
}

StepBuilder::~StepBuilder()
{
    XCAFApp_Application::GetApplication()->Close(document);
}

TDF_Label StepBuilder::part(const std::string &name, double dx, double dy, double dz)
{
    TDF_Label label = shapes->AddShape(BRepPrimAPI_MakeBox(dx, dy, dz).Shape(), false);
    name_label(label, name);
    return label;
}

TDF_Label StepBuilder::assembly(const std::string &name)
{
    TDF_Label label = shapes->NewShape();
    name_label(label, name);
    return label;
}

void StepBuilder::add(const TDF_Label &assembly, const TDF_Label &product, const gp_Trsf &where,
                      const std::string &name)
{
    TDF_Label component = shapes->AddComponent(assembly, product, TopLoc_Location(where));
    if (!name.empty())
        name_label(component, name);
}

bool StepBuilder::write(const std::string &path)
{
    shapes->UpdateAssemblies();
    return write_document(document, path);
}

gp_Trsf placement(double x, double y, double z, double angle, double mx, double my, double mz)
{
    gp_Trsf turn, move;
    turn.SetRotation(gp_Ax1(gp::Origin(), gp_Dir(x, y, z)), angle);
    move.SetTranslation(gp_Vec(mx, my, mz));
    return move * turn;
}

bool write_large_assembly(const std::string &path, int groups, int each)
{
    StepBuilder step;
    TDF_Label parts[5];
    for (int p = 0; p < 5; ++p)
        parts[p] = step.part("part" + std::to_string(p), 10 + p, 20, 5 + 2 * p);
    TDF_Label top = step.assembly("plant");
    for (int g = 0; g < groups; ++g) {
        TDF_Label group = step.assembly("group" + std::to_string(g));
        for (int i = 0; i < each; ++i)
            step.add(group, parts[i % 5],
                     placement(1, i % 3, 2, 0.1 * i + g, 30.0 * i, 0.5 * g, -0.25 * i),
                     "p" + std::to_string(i));
        step.add(top, group, placement(0, 0, 1, 0.01 * g, 0, 100.0 * g, 0), "g" + std::to_string(g));
    }
    return step.write(path);
}
