/*
 * Sets up the form whose timer then drives the show.
 */
#include "shell/Program.h"

#include "shell/Unit1.h"
#include "platform/vcl/Forms.h"

void OrbProgram() {
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->Run();
}
