// The few elementary functions the detector needs, computed the same way on every machine.
//
// The C libraries disagree in the last bit (glibc even picks a different variant per CPU),
// and one last bit in a band's logarithm can move a tie in the tempo search. These follow
// the classic Sun fdlibm algorithms (error below one ulp) using nothing but IEEE double
// additions, multiplications and divisions, which every target rounds identically when
// the engine is built with -ffp-contract=off.
#pragma once

namespace orlenna::portable {

double ln(double x);            // natural logarithm
double exp(double x);           // e^x
double pow(double x, double y); // x^y
// sin and cos reduce the argument with a three-part pi/2 and are meant for |x| below 1e6
// (the engine needs them on [0, 2 pi] only); beyond that they return NaN.
double sin(double x);
double cos(double x);

}  // namespace orlenna::portable
