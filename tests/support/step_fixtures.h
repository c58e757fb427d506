// STEP files made with OpenCASCADE's own writer for the importer's tests and benchmark: box
// parts, assemblies of them at any placement, several roots.
#ifndef TESTS_SUPPORT_STEP_FIXTURES_H
#define TESTS_SUPPORT_STEP_FIXTURES_H

#include <string>

#include <TDF_Label.hxx>
#include <TDocStd_Document.hxx>
#include <TopoDS_Shape.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Trsf.hxx>

class StepBuilder {
public:
    StepBuilder();
    ~StepBuilder();
    // A box part from the origin to (dx, dy, dz).
    TDF_Label part(const std::string &name, double dx, double dy, double dz);
    // A part of that shape.
    TDF_Label part(const std::string &name, const TopoDS_Shape &shape);
    TDF_Label assembly(const std::string &name);
    // An occurrence of product in assembly, placed by where.
    void add(const TDF_Label &assembly, const TDF_Label &product, const gp_Trsf &where,
             const std::string &name = "");
    // In millimetres; every product no other holds is a root.
    bool write(const std::string &path);

    Handle(TDocStd_Document) document;
    Handle(XCAFDoc_ShapeTool) shapes;
};

// OpenCASCADE's own reading of a STEP file as an XCAF document, lengths in millimetres; a null
// handle when the file cannot be read or transferred. The caller closes it
// (XCAFApp_Application::GetApplication()->Close).
Handle(TDocStd_Document) read_document(const std::string &path);

// A placement turned by angle (radians) about axis (x, y, z), then moved by (mx, my, mz).
gp_Trsf placement(double x, double y, double z, double angle, double mx, double my, double mz);

// The shape of the one product of a STEP file as OpenCASCADE reads it, a null shape when it
// cannot be read; each call reads the file again, so two calls give two distinct shapes.
TopoDS_Shape read_shape(const std::string &path);

// The benchmark's large assembly: `groups` sub-assembly products in the top, each holding
// `each` occurrences of five box parts at turned placements: groups * (each + 1) occurrences.
bool write_large_assembly(const std::string &path, int groups, int each);

// STEP text of a chain of `depth` assemblies, each holding the next 1 mm along x, the last
// holding one product without a shape: depth + 1 products, written without OpenCASCADE's
// writer (whose assembly walk is itself recursive).
std::string chain_text(int depth);

#endif
