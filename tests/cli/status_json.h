// SPDX-License-Identifier: MIT
#pragma once

#include "tests/support/subprocess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// The one JSON object a --json run printed (a failure of the test if it printed anything else).
inline QJsonObject JsonOf(const ProgramRun& run) {
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out;
    EXPECT_TRUE(document.isObject()) << run.out;
    return document.object();
}

// The keys every `status --json` object has, null where the printer did not say.
inline void ExpectStatusKeys(const QJsonObject& object, const std::string& text) {
    static const char* const kStatusKeys[] = {"status",
                                              "paper",
                                              "cover",
                                              "drawer_pin3",
                                              "offline",
                                              "cutter_error",
                                              "unrecoverable_error",
                                              "recoverable_error",
                                              "waiting_for_recovery",
                                              "maker",
                                              "model",
                                              "firmware",
                                              "serial_number",
                                              "replies",
                                              "seconds"};
    for (const char* key : kStatusKeys) {
        EXPECT_TRUE(object.contains(key)) << key << " missing from " << text;
    }
}
