#include "vcl/Live.h"

std::unique_ptr<TBackend> OpenLiveBackend(std::string& Error) {
  Error = "the live window is not built yet";
  return nullptr;
}
