/*
 * Hands Edition2025 and the command line to RunBrimlet, whose result becomes the exit code.
 */
#include "app/Program.h"
#include "platform/Edition.h"

int main(int argc, char** argv)
{
    return RunBrimlet(Edition2025(), argc, argv);
}
