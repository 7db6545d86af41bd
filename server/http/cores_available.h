// The cores this process may run on (taskset, a container's share), not all the machine has:
// more network threads than cores only adds switches between them.
#pragma once

namespace pursuit {

unsigned CoresAvailable();

}  // namespace pursuit
