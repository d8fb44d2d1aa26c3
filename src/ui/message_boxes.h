// The message boxes: the error box, the information box, the text request,
// the yes/no confirmation and the three-way choice, each a small modal
// dialog from the program's templates, and STATUS, which shows progress on
// the main window's status strip. A message is one text in which commas
// separate the lines of the box.
#pragma once

#include "ui/dlg.h"

class ERRORMESSAGE : public DLG {
 public:
  explicit ERRORMESSAGE(const char* text);
  void OnCommand(int id) override;
};

class INFORM : public DLG {
 public:
  INFORM(const char* text, char separator);
  void OnCommand(int id) override;
};

class REQUEST : public DLG {
 public:
  // The answer buffer holds at least 80 bytes; its text is shown first.
  REQUEST(const char* prompt, char* answer, const char* templateName = "RequestModal");
  ~REQUEST() override;
  void OnCommand(int id) override;
  // Attaches a pick list of rows of 30 characters; the box owns it.
  void AttachList(char* list) { pickList = list; }
  // 1 when the user proceeded; a cancelled request leaves the answer
  // buffer as it was.
  int Proceeded() const { return result == 1; }

  char* answer;
  char* pickList = nullptr;
};

class CONFIRM : public DLG {
 public:
  explicit CONFIRM(const char* question);
  ~CONFIRM() override;
  void OnCommand(int id) override;
};

class OPTIONS : public DLG {
 public:
  OPTIONS(const char* title, const char* choices);
  ~OPTIONS() override;
  void OnCommand(int id) override;

  int chosen = 0;  // 1 to 3, 0 after Cancel
  int shown = 0;   // choices offered
};

class STATUS : public DLG {
 public:
  STATUS(const char* text, int value);
  ~STATUS() override;
  void OnCommand(int id) override;
  void SetLine1(const char* text);
  void SetLine3(const char* text);
  void SetPage(int page);
  void SetLineNumber(int line) { lineNumber = line; }

  int pageNumber = 0;
  int lineNumber = 0;
  int value = 0;
};

void ShowErrorMessage(const char* text);
void ShowInformation(const char* text);
void ShowInformationSep(const char* text, char separator);
// 1 for Proceed, 0 for Cancel (the answer buffer then keeps its text).
int AskRequest(const char* prompt, char* answer);
// The same with the answer typed into a masked field; the answer buffer
// starts empty.
int AskPassword(const char* prompt, char* answer);
// 1 for Yes, 0 for No.
int AskYesNo(const char* question);
void ShowOutOfMemory();
[[noreturn]] void OutOfMemory();

// Splits text at the separator into up to n lines of lineSize bytes; the
// lines after the text's last part are empty.
void SplitLines(const char* text, char separator, char (*lines)[100], int n);
