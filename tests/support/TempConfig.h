#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

// A configuration of its own for one test. While it lives, MIRVALE_CONFIG_DIR (the parameter file
// and the registry store) points to Folder(), XDG_CONFIG_HOME to Path() + "/xdg" and XDG_RUNTIME_DIR
// to RuntimeFolder(), all inside a fresh temporary folder; at its end the variables are as before.
// Only the runtime folder is made (0700, as the system makes it); the others are left to the code
// under test.
class TTempConfig {
public:
    // folder: the configuration folder, relative to the temporary folder.
    explicit TTempConfig(const QString& folder = QStringLiteral("user"));
    ~TTempConfig();
    TTempConfig(const TTempConfig&) = delete;
    TTempConfig& operator=(const TTempConfig&) = delete;

    bool IsValid() const { return dir_.isValid(); }
    QString Path() const { return dir_.path(); }
    QString Folder() const { return dir_.path() + '/' + folder_; }
    QString RuntimeFolder() const { return dir_.path() + QStringLiteral("/run"); }

private:
    void Put(const char* name, const QString& value);

    QTemporaryDir dir_;
    QString folder_;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> before_;
};
