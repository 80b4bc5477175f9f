/*
 * Runs the tool on the process's standard streams and returns its status.
 */
#include <iostream>

#include "tools/trajbake/TrajBake.h"

int main(int argc, char** argv)
{
    return TrajBakeMain(argc, argv, std::cout, std::cerr);
}
