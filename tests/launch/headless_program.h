#pragma once

#include "server_test_support.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

// The program run without a window, as a service manager runs it: a home of its own (so its
// preferences and show files are the test's), no display server, its log merged and collected.
class HeadlessProgram {
public:
    explicit HeadlessProgram(const QTemporaryDir &home) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_LOGGING_RULES"}) {
            environment.remove(QString::fromLatin1(name));
        }
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, &process, [this] { output += process.readAll(); });
    }

    // Starts it and waits for the line that says the displays are served; the port they are
    // served on, 0 when the line never came.
    quint16 startServing(const QStringList &arguments) {
        output.clear();
        process.start(QStringLiteral(CHRONEL_PROGRAM), arguments);
        const QRegularExpression ready(QStringLiteral("écrans sur \\S+ \\(port (\\d+)\\)"));
        QRegularExpressionMatch match;
        chronel::testing::waitFor([&] { return (match = ready.match(QString::fromUtf8(output))).hasMatch(); },
                                  30'000);
        return match.hasMatch() ? static_cast<quint16>(match.captured(1).toUInt()) : 0;
    }

    QProcess process;
    QByteArray output;
};
