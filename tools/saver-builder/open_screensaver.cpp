/*
 * Settles which path to open when a screensaver is picked. The user is asked only if the file
 * carries a package and the places for its project beside it are taken; otherwise the path comes
 * back unchanged and no dialog appears. The answer is the return value alone: a path to open, or
 * nothing on cancel.
 */
#include "open_screensaver.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "project/show_import.h"

namespace saver {

std::optional<QString> ChooseWhatToOpen(QWidget* parent, const QString& file) {
  const std::string path = file.toStdString();
  if (!CarriesPackage(path)) return file;
  const ProjectPlaces beside = PlacesBeside(path);
  if (!PlacesTaken(beside)) return file;
  const QString project = QString::fromStdString(beside.projectFile);
  const QString folder = QString::fromStdString(beside.entryFolder);
  // The entry folder alone can take the place. There is then no project to offer, so the text
  // names the folder and the first button is left out.
  const bool projectThere = QFileInfo(project).isFile();
  const QString where = QFileInfo(file).absolutePath();
  const std::optional<ProjectPlaces> free = FreePlacesIn(where.toStdString(), path, false);
  const QString freeName = QFileInfo(QString::fromStdString(free->projectFile)).fileName();

  QMessageBox box(QMessageBox::Question, QObject::tr("Open Screensaver"),
                  projectThere
                      ? QObject::tr("There is a project for %1 already: %2.")
                            .arg(QFileInfo(file).fileName(), QDir::toNativeSeparators(project))
                      : QObject::tr("There is a folder of its files for %1 already: %2.")
                            .arg(QFileInfo(file).fileName(), QDir::toNativeSeparators(folder)),
                  QMessageBox::NoButton, parent);
  box.setObjectName("importQuestion");
  box.setInformativeText(
      QObject::tr("Nothing there is replaced. Open that project, or read the screensaver into "
                  "a new project, %1?")
          .arg(freeName));
  QPushButton* existing = nullptr;
  if (projectThere) {
    existing = box.addButton(QObject::tr("&Open That Project"), QMessageBox::AcceptRole);
    existing->setObjectName("openExistingButton");
  }
  QPushButton* fresh = box.addButton(QObject::tr("&New Project %1").arg(freeName),
                                     QMessageBox::AcceptRole);
  fresh->setObjectName("newProjectButton");
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(existing ? existing : fresh);
  // Esc and closing the box count as Cancel, which leads to the empty result.
  box.setEscapeButton(cancel);
  box.exec();
  // existing is null when no project is there; without testing it, a null clickedButton() would
  // match and return a path with no file.
  if (existing && box.clickedButton() == existing) return project;
  if (box.clickedButton() == fresh) return file;
  return std::nullopt;
}

}  // namespace saver
