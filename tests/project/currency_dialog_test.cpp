// The currencies dialog driven as a user drives it: cross rates when the
// bid currency changes, Accept writing the file with its message, Cancel
// leaving file and table as they were, a failed write keeping the file.
#include "project/currency_dialog.h"

#include "dialogs_fixture.h"

namespace {

using namespace projecttest;

// Checks the cross-rate rule by itself, then the whole currencies dialog over a loaded project.
// CrossRateTexts divides each usable rate by the new bid currency's rate: with bid index 1 and
// rates 1.0, 2.0 and 0.5, the factor is 2, giving 0.5, the fixed text "1.0" and 0.25. The dialog
// tests pass Drive two functions: one opens the dialog through EditCurrencies, the other acts on
// it from inside its modal loop. What Accept or Cancel did is then read from the file's bytes and
// the project's table.
TEST(CurrencyDialogRules, ANewBidCurrencyGivesCrossRates) {
  struct Case {
    std::vector<std::string> rates;
    int bid;
    std::vector<std::string> want;
  } cases[] = {
      {{"1.0", "2.0", "0.5"}, 1, {"0.5000000000", "1.0", "0.2500000000"}},
      {{"1.0", "", "4"}, 1, {"1.0000000000", "1.0", "4.0000000000"}},  // no rate: factor 1
      {{"2", "abc", "0", "8"}, 0, {"1.0", "", "", "4.0000000000"}},     // no number, 0: emptied
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, CrossRateTexts(c.rates, c.bid)) << c.bid;
}

class CurrencyDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // Written before Load, so that the project finds its currencies when it is loaded.
    WriteBytes(File(), kCurrencies);
    p = Load();
    ASSERT_NE(p, nullptr);
  }
  void TearDown() override {
    // The project goes before the base TearDown stops the platform; p is still null if SetUp
    // failed early, and deleting null does nothing.
    delete p;
    DialogTest::TearDown();
  }
  std::string File() { return Folder() + "DEMO.Currencies"; }
  PROJECT* p = nullptr;
  std::vector<std::string> informed;
  // The watcher outlives this call, which works because the lambda uses members and no locals.
  void AnswerInformation() {
    am::OnWindowOpen("InformationModal", [&](plat::Hwnd i) {
      informed.push_back(Text(i, 2) + Text(i, 3));
      am::PressControl(i, 1);
    });
  }
};

TEST_F(CurrencyDialogTest, AcceptWritesTheCrossRatesAndTheBidName) {
  ASSERT_EQ(2, p->Currencies->Bid);
  ASSERT_TRUE(Drive("EditCurrenciesModal", [&](plat::Hwnd d) {
    EXPECT_EQ(1, am::GetControl(d, 34).check);
    EXPECT_EQ("0.8", Text(d, 24));
    EXPECT_EQ("", Text(d, 25));  // a rate of 0 shows empty
    // Controls run in tens by row: codes from 3, names from 13, rates from 23, bid buttons from
    // 33. Row 1 is USD and row 10, rate control 32, is EUR.
    am::PressControl(d, 33);     // USD becomes the bid currency
    EXPECT_EQ("1.0", Text(d, 23));
    EXPECT_EQ("0.8000000000", Text(d, 24));
    EXPECT_EQ("0.9500000000", Text(d, 32));
    // Typed in lower case on purpose: the file and the table must hold "CHF".
    am::SetControlText(d, 5, "chf");
    am::SetControlText(d, 15, "Swiss Franc");
    am::SetControlText(d, 25, "0.9");
    // Has to be set before Accept is pressed, because the message it answers opens during that
    // press.
    AnswerInformation();
    am::PressControl(d, 1);
  }, [&] { EXPECT_EQ(1, EditCurrencies(*p)); }));
  ASSERT_EQ(1u, informed.size());
  EXPECT_NE(std::string::npos, informed[0].find("Changes only take effect after a RERATE"));
  // The first line is the bid row counted from 1, then come ten rows with six decimals; unused
  // rows keep their place so EUR stays tenth.
  EXPECT_EQ("1\r\nUSD,US Dollar,1.000000\r\nGBP,Pound Sterling,0.800000\r\nCHF,Swiss Franc,0.900000\r\n"
            ",,0.000000\r\n,,0.000000\r\n,,0.000000\r\n,,0.000000\r\n,,0.000000\r\n,,0.000000\r\n"
            "EUR,Euro,0.950000\r\n",
            ReadBytes(File()));
  EXPECT_STREQ("US Dollar", p->Defaults.BidCurrency);
  EXPECT_EQ(3, p->Currencies->IndexOf("CHF"));
}

TEST_F(CurrencyDialogTest, CancelAndTheCloseBoxLeaveTheFileAndTable) {
  const std::string before = ReadBytes(File());
  // 0 stands for the close box, which must give the same result 2 as Cancel.
  for (int button : {2, 0}) {
    ASSERT_TRUE(Drive("EditCurrenciesModal", [&](plat::Hwnd d) {
      am::SetControlText(d, 3, "XXX");
      am::PressControl(d, 35);
      if (button) am::PressControl(d, button);
      else plat::SendMessage(d, plat::kWmClose, 0, 0);
    }, [&] { EXPECT_EQ(2, EditCurrencies(*p)); }));
    EXPECT_EQ(before, ReadBytes(File()));
    EXPECT_STREQ("USD", p->Currencies->Codes[0]);
    EXPECT_EQ(2, p->Currencies->Bid);
  }
  EXPECT_TRUE(informed.empty());
}

TEST_F(CurrencyDialogTest, AFailedWriteKeepsTheFileAndSaysSo) {
  const std::string before = ReadBytes(File());
  std::string message;
  // Limited to the currencies file, so renames of other files still work.
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view path) {
    return op == plat::FileOp::kRename && path.find("Currencies") != std::string_view::npos;
  });
  ASSERT_TRUE(Drive("EditCurrenciesModal", [&](plat::Hwnd d) {
    am::SetControlText(d, 3, "CAD");
    AnswerInformation();
    am::OnWindowOpen("ErrorMessageModal", [&](plat::Hwnd e) {
      message = Text(e, 2) + Text(e, 3);
      am::PressControl(e, 1);
    });
    am::PressControl(d, 1);
  }, [&] { EditCurrencies(*p); }));
  plat::SetFileFaultHook(nullptr);
  EXPECT_NE(std::string::npos, message.find("Cannot write")) << message;
  EXPECT_EQ(before, ReadBytes(File()));
  // The typed "CAD" must not stay in the table, or memory and the unchanged file would disagree.
  EXPECT_STREQ("USD", p->Currencies->Codes[0]);
}

}  // namespace
