// Writes the starter tool database through the tools library's own writer:
//   make_starter_tools <output.tool_db>
#include <cstdio>

#include "tools/mcStarterTools.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_starter_tools <output.tool_db>\n");
        return 2;
    }
    mcToolDatabase database;
    return database.Save(MakeStarterTools(), argv[1]) ? 0 : 1;
}
