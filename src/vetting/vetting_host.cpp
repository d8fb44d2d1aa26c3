// The vetting layer's seam to the application, and its recording default.
#include "vetting/vetting_host.h"

namespace {
RECORDINGVETTINGHOST gDefaultHost;
VETTINGHOST* gHost = nullptr;
}  // namespace

int RECORDINGVETTINGHOST::PreviewErrorReport(PROJECT*, const char* fileName, const char* title) {
  Calls.push_back(std::string("PreviewErrorReport ") + (fileName ? fileName : "") + " " + (title ? title : ""));
  return PreviewResult;
}

VETTINGHOST& VettingHost() { return gHost ? *gHost : gDefaultHost; }
void SetVettingHost(VETTINGHOST* host) { gHost = host; }
