// transformacja-generate-samples POINTS_1965 OUT_DIR
//
// Writes the sample control files dost65.bin and dost20.bin and the 2000 point list
// punkty_2000.txt into OUT_DIR, derived with PROJ from the EPSG transformation of the
// county; POINTS_1965 is the 1965 sample list whose images the 2000 list holds. The
// output is the same byte for byte at every run with the same PROJ.

#include <cstdio>
#include <exception>
#include <string>

#include "epsg_transformation.h"
#include "sample_files.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s POINTS_1965 OUT_DIR\n", argc > 0 ? argv[0] : "transformacja-generate-samples");
        return 64;
    }
    try {
        const transformacja::TEpsgTransformation epsg;
        std::printf("operation: %s\n", epsg.Description().c_str());
        transformacja::WriteSampleFiles(argv[1], argv[2], epsg);
        std::printf("written: %s/{dost65.bin,dost20.bin,%s}\n", argv[2], transformacja::SamplePointList2000);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
