// Runs every example into the folder given as the first argument and prints each file written.

#include <cstdio>
#include <exception>
#include <filesystem>

#include "cad/CadClasses.h"
#include "document/DocumentClasses.h"
#include "examples/Examples.h"
#include "geometry/GeometryClasses.h"
#include "output/OutputClasses.h"
#include "view2d/View2dClasses.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // Every library's classes, as the program registers them at start-up.
    RegisterGeometryClasses();
    RegisterCadClasses();
    RegisterOutputClasses();
    RegisterDocumentClasses();
    RegisterView2dClasses();
    const std::filesystem::path folder = argv[1];
    try {
        std::filesystem::create_directories(folder);
        for (auto* example : {RunSpansExample, RunContourExample, RunOffsetExample, RunPostExample,
                              RunLettersJobExample, RunJobFileExample, RunGadgetExample})
            for (const auto& path : example(folder))
                std::printf("%s\n", path.string().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
