#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

TEST(Exceptions, MessageSurvivesAsTextAndAsUtf8) {
    const QString message = QStringLiteral("Поле 'Страна' не найдено");
    try {
        throw EDatabaseError(message);
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), message);
        EXPECT_EQ(QString::fromUtf8(e.what()), message);
    }
}

} // namespace
} // namespace kw
