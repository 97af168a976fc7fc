#pragma once

#include "platform/classes/Persistent.h"
#include "platform/classes/Registry.h"
#include "print/ExportRegistry.h"
#include "print/KwRPESet.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kw::setuptest {

// Filter classes for the registry: a base the lookups accept, two filters and a class of
// another family.
class TTestExport : public TPersistent {
    Q_OBJECT
};

class TTestExportToText : public TTestExport {
    Q_OBJECT
};

class TTestExportToCSV : public TTestExport {
    Q_OBJECT
};

class TTestNotAnExport : public TPersistent {
    Q_OBJECT
};

// Classes named as the library's own filters are, which the dialog lists by file type.
namespace library {
class TKwRExportToText : public TTestExport {
    Q_OBJECT
};
class TKwRExportToCSV : public TTestExport {
    Q_OBJECT
};
class TKwRExportToPDF : public TTestExport {
    Q_OBJECT
};
class TKwRExportToVectorPDF : public TTestExport {
    Q_OBJECT
};
} // namespace library

// Leaves the process-wide state as it found it: no hook, no filters, no export run; the
// user's registry is a file of the test's own, whose remembered folder is SaveFolder.
class SetupFixture : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        m_registryBefore = TRegistry::StorageFile();
        TRegistry::SetStorageFile(m_registryDir.filePath(QStringLiteral("registry.ini")));
        ASSERT_TRUE(QDir(m_registryDir.path()).mkpath(QStringLiteral("exports")));
        SaveFolder = m_registryDir.filePath(QStringLiteral("exports"));
        RememberSaveFolder(QDir(SaveFolder).filePath(QStringLiteral("earlier.pdf")));
    }
    void TearDown() override {
        reset();
        TRegistry::SetStorageFile(m_registryBefore);
    }

    // A file of the remembered folder.
    QString saved(const char* name) const { return QDir(SaveFolder).filePath(QLatin1String(name)); }

    QString SaveFolder;

    static void reset() {
        SetDialogTestHook(nullptr);
        UnregisterExportFilter<TTestExportToText>();
        UnregisterExportFilter<TTestExportToCSV>();
        UnregisterExportFilter<TTestNotAnExport>();
        SetExportFilterBase(nullptr);
        SetExportRunner(nullptr);
    }

private:
    QTemporaryDir m_registryDir;
    QString m_registryBefore;

protected:
    // The two filters as the export subsystem registers its own: text ids for the texts.
    static void registerFilters() {
        SetExportFilterBase(&TTestExport::staticMetaObject);
        RegisterExportFilter<TTestExportToText>(QStringLiteral("TXT"), 2170, QString(), 2171,
                                                QString());
        RegisterExportFilter<TTestExportToCSV>(QStringLiteral("CSV"), 0,
                                               QStringLiteral("Comma separated"), 0,
                                               QStringLiteral("Comma file (*.csv)"));
    }
};

} // namespace kw::setuptest
