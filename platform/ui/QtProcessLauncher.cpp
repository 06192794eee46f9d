/*
 * Starts a program that runs on independently, and returns its process id, or 0 with the error
 * text set. Success means only that it started; nothing here waits for it or sees its exit code.
 */
#include "platform/ui/QtProcessLauncher.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

int64_t QtProcessLauncher::Start(const std::string& program, const std::vector<std::string>& arguments,
                              const std::map<std::string, std::string>& environment,
                              std::string& error) {
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    QStringList list;
    for (const std::string& argument : arguments) {
        list << QString::fromStdString(argument);
    }
    process.setArguments(list);
    // The console's own environment is the base; a variable given by the caller replaces one of
    // the same name.
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : environment) {
        variables.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    process.setProcessEnvironment(variables);
    // The null device keeps the program off the console's own input and output streams.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 processId = 0;
    if (!process.startDetached(&processId)) {
        error = process.errorString().toStdString();
        return 0;
    }
    return processId;
}
