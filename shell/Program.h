// The program's body, the same whichever backend it runs on: initialise the
// application, create the form, run the message loop. RunProgram wraps it
// in the orderly exit.
#pragma once

void OrbProgram();
