// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>
#include <vector>

// What one run of the built orvigif-cli did.
struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs orvigif-cli with `arguments` in `folder`, with stdin, stdout and stderr not terminals.
inline CliResult runCli(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    QStringList list;
    for (const std::string& argument : arguments) {
        list << QString::fromStdString(argument);
    }
    process.start(QStringLiteral(ORVI_CLI), list);
    process.closeWriteChannel();
    CliResult result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.status = process.exitCode();
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

// A fixture file by its path under tests/fixtures.
inline std::string fixture(const std::string& name) {
    return std::string(ORVI_FIXTURES) + "/" + name;
}
