// The worksheet engine's message texts, each named once: what its boxes,
// status lines, option boxes and error listings say. A comma in a box's
// text starts a new line of the box. Texts with a '%' are formats for
// snprintf (the parts named beside them); the rest are shown as they stand.
// They keep the exact bytes the program has always shown, misspellings
// included.
#pragma once

namespace wsmsg {

// Opening, reading and writing a sheet (ws.cpp, ws_rows.cpp).
inline constexpr char kParmsUnreadableFormat[] =
    "Cannot get Data File Parameters from,'%s',It is recommended you QUIT";  // parameter file
inline constexpr char kHeaderTooLongFormat[] = "The sheet's header does not fit its record length,'%s'";  // data file
inline constexpr char kWorkupWiderFormat[] =
    "The workup sheet's records are wider than,those of '%s',Cannot open it";  // master's file
inline constexpr char kLinkNotWorkupFormat[] =
    "The link to record %d is not a workup sheet,in '%s',It cannot be opened";  // record, master's file
inline constexpr char kHeaderDamagedFormat[] = "The header of this sheet is damaged,'%s',Cannot open it";
inline constexpr char kFileInUseFormat[] = "Cannot continue - File in use,'%s'";
inline constexpr char kFileNotWrittenFormat[] = "Cannot continue - File cannot be written,'%s',%s";  // file, cause
inline constexpr char kFileUnavailableFormat[] = "This File is Unavailable for access:,'%s'";
inline constexpr char kCorruptionExitFormat[] =
    "A data corruption has occurred,before/after '%s',Terminating the Program";  // where (below)
inline constexpr char kCorruptionAtEndOfEdit[] = "End of Edit";
inline constexpr char kCorruptionWritingRecord[] = "Writing Record";
inline constexpr char kCorruptionReopen[] =
    "Data corruption in this Worksheet,Try re-opening it while holding,down the CONTROL key";
inline constexpr char kReadUnopenFormat[] = "Attempt to Read UnOpen File,%s";
inline constexpr char kNoCurrentRecordFormat[] = "Data access failure : CurrentRecord = 0,%s";
inline constexpr char kRowCountReset[] = "Data error,Resetting number of records";
inline constexpr char kMaxRecordsReached[] = "Maximum Number of records Reached,Optimize then continue";
inline constexpr char kNearMaxRecords[] = "You are near the Maximum Number of records,Optimize NOW";
inline constexpr char kLastRecordError[] = "Last record setting error";
inline constexpr char kAddOverExisting[] = "Attempt to ADD record,to an EXISTING Record,Call 'QMXI'";
inline constexpr char kSectionOpenFormat[] =
    "Section %d is open,Close it before inserting or deleting sections";  // section
inline constexpr char kSectionDeleteConfirm[] = "This Section Exists,DELETE ALL ITS DATA ??";

// The kind of a sheet in words (WS::KindName).
inline constexpr char kKindSectionFormat[] = "Section '%s'";  // section name
inline constexpr char kKindQuantityWorkup[] = "Quantity Workup Sheet";
inline constexpr char kKindRateWorkup[] = "Rate Workup Sheet";
inline constexpr char kKindResourceLibrary[] = "Resource Code Library";
inline constexpr char kKindSectionList[] = "Section Code List";
inline constexpr char kKindSubcontractList[] = "Subcontract Code List";
inline constexpr char kKindUnknown[] = "Unknown File Type";

// Backup, restore and optimizing (backup.cpp).
inline constexpr char kBackupUnsuccessful[] = "Worksheet Backup Unsuccessful";
inline constexpr char kRestoreUnsuccessful[] = "Restore Unsuccessful";
inline constexpr char kRestoreNoBackup[] = "Restore Unsuccessful,No backup copy was found";
inline constexpr char kRestoreBackupDamaged[] = "Restore Unsuccessful,The backup copy is damaged";
inline constexpr char kOptimizingFormat[] = "Optimizing '%s'";              // title
inline constexpr char kOptimizeUnableFormat[] = "Unable to optimize,'%s'";  // data file
inline constexpr char kOptimizeIncomplete[] = "Unable to COMPLETE optimization.,Restoring Original";
inline constexpr char kTimedBackupStarting[] = "Starting Timed Backup";
inline constexpr char kTimedBackupCorrupt[] = "Worksheet Corrupt,Cannot do timed backup";
inline constexpr char kTimedBackupFinished[] = "Timed Backup Finished";
inline constexpr char kBackingUp[] = "Backing Up Worksheet";

// Blocks, the clip file and imports (block.cpp, clip.cpp, clip_reader.cpp).
inline constexpr char kClipWriteFailed[] = "Unable to write the clip file";
inline constexpr char kClipWriteFailedNothingCut[] = "Unable to write the clip file,Nothing was cut";
inline constexpr char kPasteFolderFormat[] = "'%s' is a folder,Nothing was pasted";  // path
inline constexpr char kImportControlBytesFormat[] =
    "The imported text held %ld control characters,Each was replaced by a blank";  // count
inline constexpr char kImportRowLimitFormat[] =
    "%ld rows were imported, up to row %d,The rest of the file was left out";  // count, last row
inline constexpr char kInsufficientMemory[] = "Insufficient Memory Available";
inline constexpr char kClipFileUnavailable[] = "This clipfile is unavailable";
inline constexpr char kTemplateNameMissing[] = "Specify a TEMPLATE name first";
inline constexpr char kTemplateNameBadFormat[] =
    "'%s' is not a template name,Use a plain name without folders";                      // name
inline constexpr char kTemplateSaveFailedFormat[] = "Unable to save the template,'%s'";  // name

// Bill items (billitem.cpp): the question and its choices.
inline constexpr char kUnitPlacementQuestion[] = "Select whether the UNIT is located,at the TOP or BOTTOM of each item";
inline constexpr char kUnitPlacementChoices[] = "At TOP,At BOTTOM";

// Checking and repairing a data file (chaincheck.cpp).
inline constexpr char kCheckUnableFormat[] = "Unable to check the data file,'%s'";  // data file
inline constexpr char kCheckNoDamagedCopy[] = "Unable to keep a copy of the damaged file,Nothing was repaired";
inline constexpr char kCheckErrorsQuestion[] = "Data File errors have been found,What do you want to do";
inline constexpr char kCheckErrorsChoices[] = "List/Fix then Exit Program,List/Fix and Proceed";
inline constexpr char kCheckListTitle[] = "Data File Error Listing";
inline constexpr char kCheckListHeading[] = "File Corruption Errors";
inline constexpr char kCheckListPreviousColumn[] = "Previous Record";
inline constexpr char kCheckListRecordColumn[] = "Record Number";
inline constexpr char kCheckListNextColumn[] = "Next Record";
// The listing's lines.
inline constexpr char kCheckViewReset[] = "View record incorrect - resetting";
inline constexpr char kCheckLayoutReset[] = "Record layout incorrect - resetting";
inline constexpr char kCheckPreviousResetFormat[] = "'previous=%d' incorrect - resetting";  // old link
inline constexpr char kCheckNextResetFormat[] = "'next=%d' incorrect - resetting";          // old link
inline constexpr char kCheckLinksDeletedFormat[] = "'previous=%d,next=%d' incorrect - deleted";
inline constexpr char kCheckCollided[] = "This WUS has collided with another";
inline constexpr char kCheckLinksDisagree[] = "The 'next' and 'previous' fields do not agree - truncating";
inline constexpr char kCheckMainFollows[] = "Main Worksheet Follows";
inline constexpr char kCheckRecordCount[] = "Number of records incorrect";
inline constexpr char kCheckRowCountFormat[] = "Worksheet :: %d != %d";  // rows found, rows held
inline constexpr char kCheckIncomplete[] = "Incomplete record - cleared";
inline constexpr char kCheckNoRows[] = "No rows found - an empty row added";
inline constexpr char kCheckNotRowOrHeader[] = "Not a row or a sheet header - cleared";
inline constexpr char kCheckNoCrLf[] = "Record does not end in CR LF - mended";
inline constexpr char kCheckLastRecordSetting[] = "Incorrect LastRecord setting";
inline constexpr char kCheckSummary[] = "Summary of Main Worksheet";
inline constexpr char kCheckFinalRecord[] = "Final Record";
inline constexpr char kCheckFirstRecord[] = "First Record";
inline constexpr char kCheckLastRecord[] = "Last Record";
inline constexpr char kCheckMaximumRecord[] = "Maximum Record Number";
inline constexpr char kCheckNumberOfRecords[] = "Number of Records";
inline constexpr char kCheckCurrentRecord[] = "Current Record";

// Section files (fmt.cpp): the file's name follows each.
inline constexpr char kRenumberRenameFormat[] = "Cannot renumber the section files,'%s' cannot be renamed";
inline constexpr char kSectionFileDeleteFormat[] = "Cannot delete the section file,'%s'";
inline constexpr char kSectionFileRestoreFormat[] = "Cannot restore the section file,'%s'";

// Retrying an open (formula_services.cpp, clip_push.cpp, joblist.cpp, rcf.cpp).
inline constexpr char kRetrying[] = "Retrying";
inline constexpr char kJobListRecreating[] = "Recreating Job List";
inline constexpr char kJobListFileBusy[] = "JobList file busy - rtrying";
inline constexpr char kJobListBusy[] = "JobList busy - retrying";

// The resource library (rcf.cpp).
inline constexpr char kRcUpdating[] = "Updating RC Codelist";
inline constexpr char kRcRetryFormat[] = "Retry #%d";  // attempt
inline constexpr char kRcRetryRead[] = "Retrying RC Read";
inline constexpr char kRcDuplicate[] = "Duplicate Resource Code";
inline constexpr char kRcMisformed[] = "Misformed Composite - ** MUST BE FIXED **";
inline constexpr char kRcTooLong[] = "Resource Code longer than 19 characters";
inline constexpr char kRcErrorsWillPrint[] = "List of Duplicate/Misformed Resources, will now be Printed";
inline constexpr char kRcErrorListTitle[] = "List of Duplicate/Misformed Resources";
inline constexpr char kRcErrorListHeading[] = "Resources Error Report";
inline constexpr char kRcErrorCodeColumn[] = "Res Code";
inline constexpr char kRcErrorRowColumn[] = "Row";
inline constexpr char kRcErrorColumn[] = "Error";
inline constexpr char kRcNewLimit[] = "Maximum number of NEW resources reached";

// Schedules (schedule.cpp, links.cpp).
inline constexpr char kScheduleNameBadFormat[] = "Invalid schedule name,'%s'";  // name
inline constexpr char kScheduleNotFound[] = "Schedule file not found: ";        // then the path

// Sorting (sort.cpp).
inline constexpr char kSortPreparing[] = "Preparing Data";
inline constexpr char kSortRestoring[] = "Restoring Original";
inline constexpr char kSortProgressFormat[] = "%.2f%% Complete";  // percent

// Typing (typing_rules.h): a rate workup's CALC while its quantity is a workup.
inline constexpr char kDeleteQtyWorkupFirst[] = "Delete the 'Qty' workup sheet first";

// Printing (ws_print.cpp).
inline constexpr char kNothingPrintable[] = "No columns have been set as PRINTABLE,No printout will result";
inline constexpr char kPrintProgressFormat[] = "Line %d of %d";  // row, rows

}  // namespace wsmsg
