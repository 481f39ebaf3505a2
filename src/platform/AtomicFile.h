#pragma once
#include <QByteArray>
#include <QString>

// Replaces a file's content in one step: the bytes go to a temporary file in the same folder,
// which is flushed to disk and renamed over the target. A crash leaves the old file or the new
// one, never a mix. The new file gets the given permission bits (owner-only by default).
bool WriteFileAtomic(const QString& path, const QByteArray& data, unsigned mode = 0600);

// Creates the folder and its missing parents; folders created here get the given permission bits.
bool CreateFolderChain(const QString& path, unsigned mode = 0700);
