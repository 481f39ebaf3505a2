/*
 * Empties the map browser's HTTP cache and deletes files by wildcard mask, as two independent
 * helpers that swallow exceptions.
 */
#include "map/Gmlibhelper.h"

#include "platform/MapView.h"

#include <QWebEngineProfile>

#include <QDir>
#include <QFile>
#include <QFileInfo>

void ClearGoogleTempFiles(bool force)
{
    static bool done = false;
    if (done && !force)
        return;
    done = true;
    try {
        TMapView::Profile()->clearHttpCache();
    } catch (...) {
    }
}

void DeleteFilesByMask(const UnicodeString& mask)
{
    try {
        if (mask.isEmpty())
            return;
        // The mask splits at its last separator: "C:/tmp/map*.png" gives folder C:/tmp and filter
        // map*.png.
        const QFileInfo info(mask);
        QDir dir = info.dir();
        const QFileInfoList files = dir.entryInfoList(
            {info.fileName()}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
        for (const QFileInfo& f : files)
            QFile::remove(f.absoluteFilePath());
    } catch (...) {
    }
}
