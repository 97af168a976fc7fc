#pragma once

#include "platform/classes/Persistent.h"
#include "print/ExportRegistry.h"
#include "print/KwRPESet.h"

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

// Leaves the process-wide state as it found it: no hook, no filters, no export run.
class SetupFixture : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        SetDialogTestHook(nullptr);
        UnregisterExportFilter<TTestExportToText>();
        UnregisterExportFilter<TTestExportToCSV>();
        UnregisterExportFilter<TTestNotAnExport>();
        SetExportFilterBase(nullptr);
        SetExportRunner(nullptr);
    }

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
