#include "app/recordformat.h"

#include <gtest/gtest.h>

#include "qtprint.h"

TEST(RecordFormat, CsvQuotesOnlyWhatNeedsIt)
{
    const struct {
        QVariant value;
        QString csv;
    } cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("220 ready\r\n  more"), QStringLiteral("\"220 ready\r\n  more\"")},
        {QVariant(), QString()},
        {true, QStringLiteral("true")},
        {22, QStringLiteral("22")},
    };
    for (const auto& c : cases) EXPECT_EQ(CsvField(c.value), c.csv) << c.csv.toStdString();
}

TEST(RecordFormat, RecordsKeepFieldOrderAndTypes)
{
    ResultRecord r;
    r.add("host", "10.0.0.1").add("port", 25).add("alive", false).add("rtt_ms", QVariant()).add("banner", "a\"b\\c\n\x01");
    EXPECT_EQ(JsonRecord(r),
              QStringLiteral(R"({"host":"10.0.0.1","port":25,"alive":false,"rtt_ms":null,"banner":"a\"b\\c\n\u0001"})"));
    // Missing fields are empty; the order is the header's, not the record's.
    EXPECT_EQ(CsvRecord(r, {"port", "host", "service"}), QStringLiteral("25,10.0.0.1,"));
    EXPECT_EQ(ParseRecordFormat("json"), RecordFormat::Json);
    EXPECT_FALSE(ParseRecordFormat("JSON").has_value());
}
