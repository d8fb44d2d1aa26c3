// Recording defaults of the worksheet engine's services and the setter.
#include "worksheet/ws_services.h"

void RECORDINGSERVICES::ShowError(const std::string& text) { Calls.push_back({"error", text}); }

void RECORDINGSERVICES::Inform(const std::string& text) { Calls.push_back({"inform", text}); }

int RECORDINGSERVICES::Confirm(const std::string& text) {
  Calls.push_back({"confirm", text});
  if (!Answers.empty()) {
    // Copied out before the erase, which destroys the front element.
    int answer = Answers.front();
    Answers.erase(Answers.begin());
    return answer;
  }
  return DefaultAnswer;
}

void RECORDINGSERVICES::StatusLine(int line, const std::string& text) {
  // StatusLine(2, "Saving") is stored as "2:Saving", so Texts("status") returns the line number
  // with the text.
  Calls.push_back({"status", std::to_string(line) + ":" + text});
}

void RECORDINGSERVICES::EndProgram(int code) {
  Calls.push_back({"end", std::to_string(code)});
  // Ended counts the calls while EndCode keeps only the last code; Clear() resets neither.
  Ended++;
  EndCode = code;
}

std::vector<std::string> RECORDINGSERVICES::Texts(const std::string& what) const {
  std::vector<std::string> out;
  for (const CALL& call : Calls)
    if (call.what == what) out.push_back(call.text);
  return out;
}

namespace {
// Not owned: nothing here deletes it, so an installed object must outlive its use or be replaced
// first.
WSSERVICES* gServices = nullptr;
}

RECORDINGSERVICES& DefaultServices() {
  // Built on first use and shared by all callers, so recorded calls and unused answers carry over
  // between tests.
  static RECORDINGSERVICES services;
  return services;
}

WSSERVICES& Services() { return gServices ? *gServices : DefaultServices(); }

void SetWsServices(WSSERVICES* services) { gServices = services; }
