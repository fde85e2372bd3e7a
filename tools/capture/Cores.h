// How many processor cores the tool may run on: those of its affinity
// (taskset, a container's share), not all the machine has. 0 when the
// system does not say.
#pragma once

int UsableCores();
