#pragma once

#include <QString>

namespace ctl {
struct AppContext;
}
namespace db {
class Connection;
}

namespace schema {

// What the schema upgrade needs of the running session: the program's services,
// the back-end connection (the steps close it, open their own exclusive one with
// its connection string, and open it again at their end), the back-end's kind and
// path, the splash window, and the seeding of a user's default list columns.
class UpgradeHost {
public:
    virtual ~UpgradeHost() = default;

    virtual ctl::AppContext &appContext() = 0;
    virtual db::Connection &backEndConnection() = 0;
    // True for the server back-end, false for the file.
    virtual bool backEndIsServer() const = 0;
    // The back-end file's full path, as the workstation's settings give it.
    virtual QString backEndPath() const = 0;
    virtual void setSplashVisible(bool visible) = 0;
    // Gives the user the default list columns that the user lacks, through the given
    // connection; reports its own errors. False after such an error.
    virtual bool seedListColumns(const QString &userID, db::Connection &connection) = 0;
};

}
