// The application's dialogs driven as a user drives them: the calculator,
// the printer and display defaults dialogs, and the About box.
#include "shell_fixture.h"

namespace {

using apptest::ReadBytes;
using apptest::WriteBytes;
using apptest::Shell;
namespace am = plat::automation;

TEST_F(Shell, CalculatorArithmeticMemoriesAndDecimals) {
  WriteSettings();
  Start();
  Choose(12807);
  ASSERT_TRUE(CalculatorWindow);
  auto* calc = static_cast<CALCULATOR*>(CalculatorWindow);
  plat::Hwnd d = am::FindDialog("CalculatorModal");
  ASSERT_EQ(d, calc->hwnd);
  Choose(12807);  // the second choice brings the same one forward
  EXPECT_EQ(CalculatorWindow, calc);
  int shown = 0;
  for (const auto& w : am::ListWindows()) shown += w.templateName == "CalculatorModal";
  EXPECT_EQ(shown, 1);

  for (int id : {1, 2, 12, 3, 13}) am::PressControl(d, id);
  EXPECT_STREQ(calc->xText, "15.0");
  EXPECT_EQ(am::GetControl(d, 35).text, "15.00");
  EXPECT_STREQ(calc->yText, "");

  am::PressControl(d, 18);
  for (int id : {5, 12, 19, 19, 21}) am::PressControl(d, id);
  EXPECT_STREQ(calc->yText, "10.0");
  EXPECT_EQ(am::GetControl(d, 46).check, 1);
  EXPECT_EQ(am::GetControl(d, 47).check, 0);
  am::PressControl(d, 22);
  EXPECT_EQ(am::GetControl(d, 46).check, 0);

  // Typing into the entry line: 7 then "*" multiplies X (5) by 7.
  am::PressControl(d, 18);
  for (int id : {5, 12}) am::PressControl(d, id);
  am::SetControlText(d, 36, "7");
  am::SetControlText(d, 36, "7*");
  EXPECT_STREQ(calc->xText, "35.0");
  EXPECT_EQ(am::GetControl(d, 36).text, "");
  // The caret stands after the entry so that digits build one number.
  am::SetControlText(d, 36, "12");
  auto entry = am::GetControl(d, 36);
  EXPECT_EQ(entry.selStart, 2);
  EXPECT_EQ(entry.selEnd, 2);

  // Entries hold 19 characters.
  am::PressControl(d, 18);
  for (int i = 0; i < 25; ++i) am::PressControl(d, 9);
  EXPECT_EQ(std::strlen(calc->yText), 19u);
  // A large product and a division by 0 stay within the X line.
  am::PressControl(d, 12);
  for (int i = 0; i < 19; ++i) am::PressControl(d, 9);
  am::PressControl(d, 15);
  EXPECT_LT(std::strlen(calc->xText), 20u);
  am::PressControl(d, 16);
  EXPECT_LT(std::strlen(calc->xText), 20u);

  // Decimals: line down below 0 gives 6, line up past 9 gives 6.
  auto scroll = [&](unsigned code, int times) {
    for (int i = 0; i < times; ++i) {
      calc->lastScroll.wParam = code;
      calc->OnCommand(45);
    }
  };
  scroll(plat::kSbLineDown, 2);
  EXPECT_EQ(calc->decimals, 0);
  EXPECT_EQ(am::GetControl(d, 44).text, "0");
  scroll(plat::kSbLineDown, 1);
  EXPECT_EQ(calc->decimals, 6);
  scroll(plat::kSbLineUp, 3);
  EXPECT_EQ(calc->decimals, 9);
  scroll(plat::kSbLineUp, 1);
  EXPECT_EQ(calc->decimals, 6);

  // Closing hands the X text over and frees the calculator.
  am::PressControl(d, 18);
  for (int id : {4, 2, 12}) am::PressControl(d, id);
  calc->Close();
  EXPECT_STREQ(CalculatorResult, "42");
  EXPECT_EQ(CalculatorWindow, nullptr);
  EXPECT_EQ(am::FindDialog("CalculatorModal"), 0u);
}

TEST_F(Shell, CalculatorTakesTypedOperators) {
  WriteSettings();
  Start();
  Choose(12807);
  auto* calc = static_cast<CALCULATOR*>(CalculatorWindow);
  ASSERT_TRUE(calc);
  plat::Hwnd d = calc->hwnd;
  for (int id : {6, 12}) am::PressControl(d, id);
  am::FocusControl(d, 36);
  am::PumpPending();
  EXPECT_TRUE(am::GetControl(d, 36).focused);
  EXPECT_EQ(plat::GetForegroundWindow(), d);
  am::TypeText("1");
  am::PumpPending();
  EXPECT_EQ(am::GetControl(d, 36).text, "1");
  am::TypeText("2+");
  am::PumpPending();
  EXPECT_STREQ(calc->xText, "18.0");
  am::TypeText("4/");
  am::PumpPending();
  EXPECT_STREQ(calc->xText, "4.5");
  EXPECT_EQ(am::GetControl(d, 35).text, "4.50");
  // Enter takes the entry line as X.
  am::TypeText("2500");
  am::PressKey(plat::kVkReturn);
  am::PumpPending();
  EXPECT_STREQ(calc->xText, "2500");
  EXPECT_EQ(am::GetControl(d, 35).text, "2,500.00");
  EXPECT_STREQ(calc->yText, "");
}

TEST_F(Shell, PrinterDefaultsDialogWritesWindowsDefByteForByte) {
  WriteSettings();
  Start();
  PRINTERDEFAULTS expected = System()->printerDefaults;
  VIDEODEFAULTS video = System()->videoDefaults;
  // Esc keeps the record as it was, and the settings file is not rewritten.
  const std::string stored = ReadBytes("Windows.def");
  WriteBytes("Windows.def", "untouched");
  bool firstFieldFocused = false;
  am::OnWindowOpen("PrinterDefaultsModal", [&](plat::Hwnd d) {
    // The field that has the focus is the first one, at the top.
    const am::ControlInfo left = am::GetControl(d, 3);
    firstFieldFocused = left.focused;
    for (const am::ControlInfo& c : am::ListControls(d)) {
      if (c.kind != plat::ControlKind::Edit || c.id == 3) continue;
      EXPECT_LT(left.rect.top, c.rect.top) << c.id;
    }
    am::SetControlText(d, 3, "77");
    am::PressKey(plat::kVkEscape);
  });
  Choose(12801);
  EXPECT_TRUE(firstFieldFocused);
  EXPECT_EQ(ReadBytes("Windows.def"), "untouched");
  EXPECT_EQ(System()->printerDefaults.leftMargin, expected.leftMargin);
  WriteBytes("Windows.def", stored);
  // Accept takes the edits and the check boxes; a field that is not a whole
  // number is refused with a message and gets its old value back, and the
  // dialog stays until it is accepted with numbers.
  std::string refusal;
  const int errors = am::OnWindowOpen("ErrorMessageModal", [&](plat::Hwnd e) {
    refusal = am::GetControl(e, 2).text + "|" + am::GetControl(e, 3).text;
    am::PressControl(e, 1);
  }, false);
  int accepts = 0;
  am::OnWindowOpen("PrinterDefaultsModal", [&](plat::Hwnd d) {
    EXPECT_EQ(am::GetControl(d, 3).text, "9");
    am::SetControlText(d, 3, "7");
    am::SetControlText(d, 9, " 3 ");
    am::SetControlText(d, 4, "abc");
    am::SetControlText(d, 11, "2");
    am::PressControl(d, 10);
    am::PressControl(d, 1);
    ++accepts;
    EXPECT_TRUE(plat::IsWindow(d));
    EXPECT_EQ(am::GetControl(d, 4).text, std::to_string(expected.boxShading));
    am::SetControlText(d, 4, "12x");
    am::PressControl(d, 1);
    ++accepts;
    am::SetControlText(d, 4, "0");
    am::PressControl(d, 1);
  });
  Choose(12801);
  am::RemoveWatcher(errors);
  EXPECT_EQ(accepts, 2);
  EXPECT_NE(refusal.find("Default Box Shading"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("'12x' is not a whole number"), std::string::npos) << refusal;
  expected.leftMargin = 7;
  expected.topMargin = 3;
  expected.boxShading = 0;
  expected.textIndent = 2;
  expected.includeShading = expected.includeShading ? 0 : 1;
  EXPECT_EQ(System()->printerDefaults.leftMargin, 7);
  EXPECT_EQ(ReadBytes("Windows.def"), SettingsBytes(expected, video));
}

TEST_F(Shell, VideoDefaultsDialogSelectsItemsAndWritesWindowsDef) {
  WriteSettings();
  Start();
  PRINTERDEFAULTS printer = System()->printerDefaults;
  VIDEODEFAULTS expected = System()->videoDefaults;
  int radioChecked = -1, sampleShown = 0;
  am::OnWindowOpen("VideoDefaultsModal", [&](plat::Hwnd d) {
    EXPECT_EQ(am::GetControl(d, 2).check, 1);
    am::PressControl(d, 5);
    radioChecked = am::GetControl(d, 5).check + am::GetControl(d, 2).check * 10;
    for (const auto& w : am::ListWindows()) sampleShown += w.visible && !w.dialog && w.hwnd != MainWindow->hwnd;
    am::PressControl(d, 2);  // Esc selects item 1, it does not cancel
    EXPECT_TRUE(am::FindDialog("VideoDefaultsModal"));
    am::PressControl(d, 1);
  });
  Choose(12802);
  EXPECT_EQ(radioChecked, 1);
  EXPECT_GE(sampleShown, 1);
  EXPECT_EQ(am::FindDialog("VideoDefaultsModal"), 0u);
  EXPECT_EQ(ReadBytes("Windows.def"), SettingsBytes(printer, expected));
  int windows = 0;
  for (const auto& w : am::ListWindows()) windows += !w.dialog;
  EXPECT_EQ(windows, 1);  // the sample window is gone
  // The dialog's loop counted itself out: the main loop waits on no box.
  EXPECT_EQ(ModalLoopActive, 0);
  EXPECT_EQ(ModalDepth, 0);
}

TEST_F(Shell, ChosenFontsAndColoursStayInTheRecordsAtOnce) {
  WriteSettings();
  Start();
  FONTREC before = System()->printerDefaults.generalFont;
  int marginBefore = System()->printerDefaults.leftMargin;
  // Printer defaults: a new general font, then Esc: the font stays, the
  // edited margin does not.
  am::OnWindowOpen("PrinterDefaultsModal", [](plat::Hwnd d) {
    am::SetControlText(d, 3, "55");
    am::AnswerWhenOpensWithText("FontDialog", 1154, "20", 1);
    am::PressControl(d, 6);
    am::PressKey(plat::kVkEscape);
  });
  Choose(12801);
  EXPECT_NE(System()->printerDefaults.generalFont.height, before.height);
  EXPECT_EQ(System()->printerDefaults.leftMargin, marginBefore);
  // Display defaults: item 3's text and background colours.
  am::OnWindowOpen("VideoDefaultsModal", [](plat::Hwnd d) {
    am::PressControl(d, 4);
    am::OnWindowOpen("ColourDialog", [](plat::Hwnd c) {
      am::SetControlText(c, 706, "10");
      am::SetControlText(c, 707, "20");
      am::SetControlText(c, 708, "30");
      am::PressControl(c, 1);
    });
    am::PressControl(d, 12);
    am::OnWindowOpen("ColourDialog", [](plat::Hwnd c) {
      am::SetControlText(c, 706, "1");
      am::SetControlText(c, 707, "2");
      am::SetControlText(c, 708, "3");
      am::PressControl(c, 2);  // cancelled: unchanged
    });
    am::PressControl(d, 13);
    am::PressControl(d, 1);
  });
  COLOUR background = System()->videoDefaults.colours[3].background;
  Choose(12802);
  EXPECT_EQ(System()->videoDefaults.colours[3].foreground, (COLOUR{10, 20, 30}));
  EXPECT_EQ(System()->videoDefaults.colours[3].background, background);
  EXPECT_EQ(ReadBytes("Windows.def"),
            SettingsBytes(System()->printerDefaults, System()->videoDefaults));
}

TEST_F(Shell, AboutBoxEndsAfterTwentySecondsOrOnOK) {
  WriteSettings();
  Start();
  std::string texts;
  am::OnWindowOpen("SignOnModal", [&](plat::Hwnd d) {
    texts = am::GetControl(d, 2).text + "|" + am::GetControl(d, 3).text;
  });
  uint32_t t0 = plat::TickCount();
  Choose(12904);
  uint32_t waited = plat::TickCount() - t0;
  EXPECT_NE(texts.find("Version 6 Release 2.408"), std::string::npos) << texts;
  EXPECT_NE(texts.find("Modified : 12.03.04"), std::string::npos) << texts;
  EXPECT_GE(waited, 20000u);
  EXPECT_LT(waited, 21000u);
  EXPECT_EQ(am::FindDialog("SignOnModal"), 0u);
  am::AnswerWhenOpens("SignOnModal", 1);
  t0 = plat::TickCount();
  Choose(12904);
  EXPECT_LT(plat::TickCount() - t0, 20000u);
  EXPECT_EQ(am::FindDialog("SignOnModal"), 0u);
}

// Enter and Esc are the calculator's keys, never its digit buttons 1 and 2
// (the dialog manager's OK and Cancel ids) nor characters of the entry line.
TEST_F(Shell, CalculatorKeysAreCommandsNeverTypedDigits) {
  WriteSettings();
  Start();
  Choose(12807);
  auto* calc = static_cast<CALCULATOR*>(CalculatorWindow);
  ASSERT_TRUE(calc);
  plat::Hwnd d = calc->hwnd;
  am::TypeText("12.5");
  am::PressKey(plat::kVkReturn);
  am::PumpPending();
  EXPECT_STREQ(calc->xText, "12.5");
  EXPECT_EQ(am::GetControl(d, 36).text, "");
  // An operator on an empty entry line waits for the entry; "=" is Enter.
  am::TypeText("+");
  am::PumpPending();
  EXPECT_STREQ(calc->xText, "12.5");
  am::TypeText("3=");
  am::PumpPending();
  EXPECT_STREQ(calc->xText, "15.5");
  EXPECT_EQ(am::GetControl(d, 36).text, "");
  // After a click on a button the typing goes on in the entry line.
  ASSERT_TRUE(am::ClickControl(d, 5));
  am::PumpPending();
  EXPECT_TRUE(am::GetControl(d, 36).focused);
  am::TypeText("1");
  am::PumpPending();
  EXPECT_EQ(am::GetControl(d, 36).text, "51");
  // Esc closes it and hands the result on.
  am::PressKey(plat::kVkEscape);
  am::PumpPending();
  EXPECT_EQ(CalculatorWindow, nullptr);
  EXPECT_FALSE(plat::IsWindow(d));
  EXPECT_STREQ(CalculatorResult, "15.5");
}

// Esc and the close box end the About box before its time.
TEST_F(Shell, AboutBoxClosesWithEscAndItsCloseBox) {
  WriteSettings();
  Start();
  for (bool byKey : {true, false}) {
    bool seen = false;
    am::OnWindowOpen("SignOnModal", [&](plat::Hwnd d) {
      seen = true;
      if (byKey) am::PressKey(plat::kVkEscape);
      else plat::PostMessage(d, plat::kWmSysCommand, plat::kScClose, 0);
    });
    const uint32_t before = plat::TickCount();
    Choose(12904);
    EXPECT_TRUE(seen) << byKey;
    EXPECT_LT(plat::TickCount() - before, 20000u) << byKey;
    EXPECT_FALSE(am::FindDialog("SignOnModal")) << byKey;
  }
}

// The sample window shows its three lines whole, at the first font and at
// a larger one chosen in the dialog, and the pair stands centred on the
// screen, the dialog beside the sample (not over the main window's menu).
TEST_F(Shell, VideoDefaultsSampleShowsItsLinesWholeBesideTheCentredDialog) {
  WriteSettings();
  Start();
  std::vector<std::string> faults;
  auto check = [&](plat::Hwnd d, const char* when) {
    plat::Hwnd sample = 0;
    for (const auto& w : am::ListWindows())
      if (!w.dialog && plat::GetWindowText(w.hwnd) == "Sample Display") sample = w.hwnd;
    if (!sample) return faults.push_back(std::string(when) + ": no sample window");
    const int width = plat::GetClientRect(sample).Width();
    int lines = 0;
    for (const auto& t : am::DrawnTexts(sample)) {
      if (t.text.find("SAMPLE") == std::string::npos && t.text.find("COLOURS") == std::string::npos &&
          t.text.find("SELECTED") == std::string::npos)
        continue;
      ++lines;
      if (t.x < 0 || t.x + t.width > width) faults.push_back(std::string(when) + ": cut: " + t.text);
    }
    if (lines != 3) faults.push_back(std::string(when) + ": lines drawn " + std::to_string(lines));
    const plat::Rect a = plat::GetWindowRect(sample), b = plat::GetWindowRect(d);
    if (a.right != b.left || a.top != b.top) faults.push_back(std::string(when) + ": not side by side");
    const int middle = (a.left + b.right) / 2, screen = plat::ScreenWidth() / 2;
    if (std::abs(middle - screen) > 2) faults.push_back(std::string(when) + ": not centred");
    if (b.top <= plat::GetClientRect(MainWindow->hwnd).top + 40) faults.push_back(std::string(when) + ": over the menu");
  };
  am::OnWindowOpen("VideoDefaultsModal", [&](plat::Hwnd d) {
    am::PumpPending();
    check(d, "first");
    am::AnswerWhenOpensWithText("FontDialog", 1154, "28", 1);
    am::PressControl(d, 14);
    am::PumpPending();
    check(d, "larger font");
    am::PressControl(d, 1);
  });
  Choose(12802);
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// The largest font the chooser takes would make the sample many times the
// desktop, and every paint of it build a picture of hundreds of megabytes
// (each key then took seconds): the sample stays on the desktop, beside
// the dialog.
TEST_F(Shell, VideoDefaultsSampleAtTheLargestFontStaysOnTheDesktop) {
  WriteSettings();
  Start();
  plat::Rect sample{}, dialog{};
  am::OnWindowOpen("VideoDefaultsModal", [&](plat::Hwnd d) {
    am::PumpPending();
    am::AnswerWhenOpensWithText("FontDialog", 1154, "999", 1);
    am::PressControl(d, 14);
    am::PumpPending();
    for (const auto& w : am::ListWindows())
      if (!w.dialog && plat::GetWindowText(w.hwnd) == "Sample Display") sample = plat::GetWindowRect(w.hwnd);
    dialog = plat::GetWindowRect(d);
    am::PressControl(d, 1);
  });
  Choose(12802);
  ASSERT_GT(sample.Width(), 0) << "the sample was shown";
  EXPECT_GE(sample.left, 0);
  EXPECT_GE(sample.top, 0);
  EXPECT_LE(sample.Width() + dialog.Width(), plat::ScreenWidth());
  EXPECT_LE(sample.Height(), plat::ScreenHeight());
  EXPECT_EQ(sample.right, dialog.left) << "still beside the dialog";
}

}  // namespace

// F1 in the About box asks for help that is not installed: the box that
// says so opens over the About box, which holds the input, and must still
// be answered by Enter; then Esc ends the About box.
TEST_F(Shell, ABoxOverTheAboutBoxIsAnswered) {
  WriteSettings();
  Start();
  int stage = 0;
  std::string told;
  am::SetIdleHook([&] {
    if (stage == 0 && am::FindDialog("SignOnModal")) {
      stage = 1;
      am::PressKey(plat::kVkF1);
    } else if (stage == 1 && am::FindDialog("InformationModal")) {
      stage = 2;
      for (const auto& c : am::ListControls(am::FindDialog("InformationModal"))) told += c.text + "|";
      am::PressKey(plat::kVkReturn);
    } else if (stage == 2 && !am::FindDialog("InformationModal")) {
      stage = 3;
      am::PressKey(plat::kVkEscape);
    } else if (stage < 3) {
      // A box nothing answers: the test ends rather than waiting forever.
      static int idle = 0;
      if (++idle > 2000) {
        stage = 9;
        plat::PostQuitMessage(0);
      }
    }
    return true;
  });
  Choose(12904);
  am::SetIdleHook(nullptr);
  EXPECT_EQ(stage, 3) << told;
  EXPECT_NE(told.find("help"), std::string::npos) << told;
  EXPECT_FALSE(am::FindDialog("InformationModal"));
  EXPECT_FALSE(am::FindDialog("SignOnModal"));
}
