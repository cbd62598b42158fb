// korvel-cli stamp: placeholder until the composition code exists.
#include "CliSupport.h"

namespace korvel::cli {

int RunStamp(const Args&) { throw UsageError{"stamp is not available yet"}; }

}  // namespace korvel::cli
