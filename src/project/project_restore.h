// Restoring a project into the data folder from a backup: a folder copy
// (any file of the backup folder chosen) or an archive ("<name>.backup",
// the format of project_backup.h).
//
// The archive is outside input. It is checked whole before anything is
// written: a job code that could not name a project folder, a record path
// that would leave the project folder, a record type the format does not
// have, a count beyond what a worksheet can hold, or a record cut short
// refuses the restore with its reason. Each failure while applying it is
// said; "Restore Successful" only when every record went in and the
// restored project opens.
#pragma once

#include <string>

// The project command "restore": asks for the backup file and restores
// it. 1 restored.
int RestoreProject();
// The same with the file given (tests, and the command after its dialog).
int RestoreProjectFrom(const std::string& chosenPath);

// Whether a record path can be restored: relative, no drive, no "." or
// ".." part, no empty part, no control bytes, under 256 bytes.
int ArchivePathAllowed(const std::string& path);

// Why an archive cannot be restored, "" when it can; job receives its job
// code. Reads the whole archive, writes nothing.
std::string CheckBackupArchive(const std::string& archivePath, std::string* job = nullptr);
