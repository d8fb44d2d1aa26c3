// Shared set-up of the print engine tests: a recording printer chosen in the
// print dialog, recording services and a small project.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "print/printer.h"
#include "print/printer_defaults.h"
#include "print/printjob.h"
#include "print/print_services.h"
#include "print/recording_device.h"

class TESTPROJECT : public PRINTPROJECT {
 public:
  std::string JobCode() const override { return jobCode; }
  std::string Folder() const override { return folder; }
  std::string Title() const override { return "Riverside Clinic"; }
  std::string SubTitle() const override { return "Phase 2"; }
  std::string Location() const override { return "Leeds"; }
  std::string BidCurrency() const override { return "GBP"; }
  std::string Estimator() const override { return "A. Surveyor"; }
  std::string SectionName(int s) const override { return "Section " + std::to_string(s); }
  int PreviewChoice() const override { return preview; }
  int GenerateCsvFile() const override { return csv; }
  std::string CsvFileName() const override { return csvName; }

  std::string jobCode = "J123";
  std::string folder = "/tmp/";
  int preview = 0;
  int csv = 0;
  std::string csvName;
};

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPrintServices(&services);
    *defaults = PRINTERDEFAULTS();
    SetPrinterDefaults(defaults.get());
    ResetPrinterSetup();
  }
  void TearDown() override {
    ResetPrinterSetup();
    SetPrintServices(nullptr);
    SetPrinterDefaults(nullptr);
  }
  // Hands the next print dialog a recording printer; returns it.
  RECORDINGDEVICE* GivePrinter(int horz = 4800, int vert = 6600, int ppi = 600, int colours = 2) {
    auto d = std::make_unique<RECORDINGDEVICE>(horz, vert, ppi, colours);
    RECORDINGDEVICE* raw = d.get();
    services.nextDevice = std::move(d);
    return raw;
  }

  PRINTSERVICES services;
  std::unique_ptr<PRINTERDEFAULTS> defaults = std::make_unique<PRINTERDEFAULTS>();
};
