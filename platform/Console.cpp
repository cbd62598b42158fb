/*
 * Arguments are taken as given, and the streams are left unchanged.
 */
#include "platform/Console.h"

namespace korvel {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

void PrepareStandardStreams() {}

}  // namespace korvel
