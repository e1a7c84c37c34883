/*
 * Entry point that hands the arguments after the program name to run_tool.
 */
#include "cli/tool.h"

#include <iostream>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return kt::run_tool({argv + 1, argv + argc}, std::cout, std::cerr);
}
