#pragma once

#include <QString>

// The steps that bring an older back-end to the current schema, as the version
// gate calls them. Each returns true when it completed. The file-based steps get
// the back-end's path and may change it.
class UpgradeSteps {
public:
    virtual ~UpgradeSteps() = default;
    virtual bool upgradeDb200(QString &dataPath) = 0;
    virtual bool upgradeDb202(QString &dataPath) = 0;
    virtual bool upgradeDb300(QString &dataPath) = 0;
    virtual bool upgradeDb400(QString &dataPath) = 0;
    virtual bool upgradeDb500() = 0;
    virtual bool upgradeDb502() = 0;
};

// Steps that all report that they did not complete, for running the gate without
// touching a back-end: an older back-end is refused with the step's failure
// message, never passed.
class NoUpgradeSteps final : public UpgradeSteps {
public:
    bool upgradeDb200(QString &) override { return false; }
    bool upgradeDb202(QString &) override { return false; }
    bool upgradeDb300(QString &) override { return false; }
    bool upgradeDb400(QString &) override { return false; }
    bool upgradeDb500() override { return false; }
    bool upgradeDb502() override { return false; }
};
