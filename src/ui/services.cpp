// The recording default of the framework's services, and the program's name.
#include "ui/services.h"

// Hands out the installed services through one unowned pointer and, while that is null, a
// recording default built on first use, so FrameServices works before start-up has installed
// anything; nothing here deletes an installed object.
const char ProgramName[] = "Brondel";
const char ReleaseText[] = "Version 6 Release 2.408";
const char ModifiedText[] = "Modified : 12.03.04";

namespace {
FRAMESERVICES* gFrameServices = nullptr;
}

int RECORDINGFRAMESERVICES::IdlePoll() {
  ++IdlePolls;
  if (IdleAnswers.empty()) return IdleAnswer;
  int answer = IdleAnswers.front();
  IdleAnswers.erase(IdleAnswers.begin());
  return answer;
}

RECORDINGFRAMESERVICES& DefaultFrameServices() {
  static RECORDINGFRAMESERVICES services;
  return services;
}

FRAMESERVICES& FrameServices() { return gFrameServices ? *gFrameServices : DefaultFrameServices(); }

void SetFrameServices(FRAMESERVICES* services) { gFrameServices = services; }
