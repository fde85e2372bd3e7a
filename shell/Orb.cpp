// Program entry: initialise the application, create the form, run the
// message loop; the orderly exit follows.
#include <cstdio>

#include "shell/Unit1.h"
#include "vcl/Live.h"
#include "vcl/System.h"

int main() {
  std::string error;
  std::unique_ptr<TBackend> backend = OpenLiveBackend(error);
  if (!backend) {
    std::fprintf(stderr, "orb: cannot show the window: %s\n", error.c_str());
    return 1;
  }
  return RunProgram(*backend, [] {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
  });
}
