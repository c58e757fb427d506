// wavy_gen: a STEP part of one wavy B-spline face, written with OpenCASCADE's own writer: the file
// a mesher can run away on, for the importer's tests and make bench-import.
//
//   wavy_gen FILE POLES WAVES   a 100 mm square face of POLES x POLES poles (bicubic), its height
//                               5 mm * sin(x) * sin(y) with WAVES waves along each side
//
// The same arguments give the same face on every machine (the file's header carries its date).
// wavy_gen FILE 100 25 writes about 1 MB; its mesh at the importer's normal detail would hold
// tens of millions of triangles.
#include <BRepBuilderAPI_MakeFace.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <STEPControl_Writer.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS_Face.hxx>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const int degree = 3;
const double side = 100, height = 5;

// Uniform knots, the ends clamped for the degree.
void clamped_knots(TColStd_Array1OfReal &knots, TColStd_Array1OfInteger &multiplicities)
{
    for (int k = knots.Lower(); k <= knots.Upper(); ++k) {
        knots(k) = double(k - knots.Lower()) / (knots.Upper() - knots.Lower());
        multiplicities(k) = k == knots.Lower() || k == knots.Upper() ? degree + 1 : 1;
    }
}

}   // namespace

int main(int argc, char **argv)
{
    int poles = argc == 4 ? std::atoi(argv[2]) : 0, waves = argc == 4 ? std::atoi(argv[3]) : -1;
    if (poles < degree + 1 || poles > 2000 || waves < 0 || waves > poles) {
        std::fprintf(stderr, "usage: wavy_gen FILE POLES WAVES (POLES 4 to 2000, WAVES 0 to "
                             "POLES)\n");
        return 2;
    }
    const double pi = std::acos(-1.0);
    TColgp_Array2OfPnt grid(1, poles, 1, poles);
    for (int i = 1; i <= poles; ++i)
        for (int j = 1; j <= poles; ++j) {
            double u = double(i - 1) / (poles - 1), v = double(j - 1) / (poles - 1);
            double z = height * std::sin(2 * pi * waves * u) * std::sin(2 * pi * waves * v);
            grid(i, j) = gp_Pnt(side * u, side * v, z);
        }
    const int spans = poles - degree;
    TColStd_Array1OfReal knots(1, spans + 1);
    TColStd_Array1OfInteger multiplicities(1, spans + 1);
    clamped_knots(knots, multiplicities);
    Handle(Geom_BSplineSurface) surface = new Geom_BSplineSurface(
        grid, knots, knots, multiplicities, multiplicities, degree, degree);
    BRepBuilderAPI_MakeFace face(surface, 1e-7);
    if (!face.IsDone()) {
        std::fprintf(stderr, "wavy_gen: the face could not be made\n");
        return 1;
    }
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
    STEPControl_Writer writer;
    Interface_Static::SetCVal("write.step.schema", "AP214IS");
    Interface_Static::SetCVal("write.step.product.name", "wavy");
    if (writer.Transfer(face.Face(), STEPControl_AsIs) != IFSelect_RetDone ||
        writer.Write(argv[1]) != IFSelect_RetDone) {
        std::fprintf(stderr, "wavy_gen: %s: cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
