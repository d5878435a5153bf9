/*
 * Turns a JSON manifest into a ShowContent and back, loads the files a show names into a
 * PackageContent, and writes a package that was read back as JSON. Parsing starts from the
 * defaults of NewShow and lays the manifest's values over them, so what is left out keeps its
 * default. ReadFields and WriteFields both walk the same layout tables, which keeps reading and
 * saving in step. Inside a ShowContent files are full paths; their bytes are loaded in
 * ReadShowFiles, and ProjectJson makes the paths relative again. Bad input ends in a ManifestError
 * that names the place, such as "items[2].file".
 */
#include "project/manifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <variant>

#include "base/text.h"
#include "package/package_layout.h"

namespace saver {
namespace {

// Package text is in the ANSI code page; JSON text is Unicode.
std::string ToPackageText(const QString& s) {
  // The conversion is to Latin-1, one byte for a character, so the length limits checked on the
  // result count characters and bytes alike.
  const QByteArray b = s.toLatin1();
  return std::string(b.constData(), size_t(b.size()));
}
QString FromPackageText(const std::string& s) { return FromLatin1(s); }

// Never returns, which is why the converters below may end in a call to it without a return value.
[[noreturn]] void Fail(const QString& where, const QString& what) {
  throw ManifestError((where + ": " + what).toStdString());
}

// JSON has one number type, read here as a double, so range and wholeness are both checked by
// hand: 7 and 7.0 pass, 2.5 and 2147483648 fail.
int32_t ToInt(const QJsonValue& v, const QString& where) {
  if (!v.isDouble()) Fail(where, "expected a whole number");
  const double d = v.toDouble();
  // The range first: converting a double outside int64_t's is undefined.
  if (!(d >= -2147483648.0 && d <= 2147483647.0) || d != double(int64_t(d)))
    Fail(where, "expected a 32-bit whole number");
  return int32_t(d);
}

// A colour as a number, "0x00BBGGRR" or "#RRGGBB".
uint32_t ToColour(const QJsonValue& v, const QString& where) {
  // A number is taken as it stands, with red in the lowest byte: 255 is pure red.
  if (v.isDouble()) {
    const double d = v.toDouble();
    // The bounds are tested before the cast here too, and the comparison after it refuses
    // fractions.
    if (!(d >= 0 && d <= 4294967295.0) || d != double(int64_t(d)))
      Fail(where, "colour out of range");
    return uint32_t(d);
  }
  // A value that is neither number nor string gives an empty string here, matches no prefix and
  // ends in the Fail below.
  const QString s = v.toString();
  bool ok = false;
  // The hexadecimal form already has the package's byte order, so its digits are used unchanged.
  if (s.startsWith("0x", Qt::CaseInsensitive)) {
    const uint32_t c = s.mid(2).toUInt(&ok, 16);
    if (ok) return c;
  } else if (s.startsWith('#') && s.size() == 7) {
    // Here red comes first and must be swapped with blue: "#FF8040" is read as 0xFF8040, then 0x40
    // moves up to 0x400000, 0x8000 stays, 0xFF moves down, and the result is 0x004080FF. The size
    // test counts the '#', so the short form "#FFF" is refused.
    const uint32_t rgb = s.mid(1).toUInt(&ok, 16);
    if (ok) return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16);
  }
  Fail(where, "expected a colour: a number, \"0x00BBGGRR\" or \"#RRGGBB\"");
}

// Takes true and false, or a whole number where anything but 0 means true.
bool ToFlag(const QJsonValue& v, const QString& where) {
  if (v.isBool()) return v.toBool();
  return ToInt(v, where) != 0;
}

// An effect selection: "all", "none", or a list of effect numbers.
std::string ToEffects(const QJsonValue& v, const QString& where) {
  // A selection is kept as a string with one byte for each effect, its value being the effect's
  // number. "none" and an empty list both give the empty string, and a list keeps its order and
  // duplicates.
  std::string out;
  if (v.isString() && v.toString() == "all") {
    for (int e = 1; e <= 120; ++e) out += char(e);
  } else if (v.isString() && v.toString() == "none") {
  } else if (v.isArray()) {
    for (const QJsonValue& e : v.toArray()) {
      const int32_t n = ToInt(e, where);
      if (n < 0 || n > 255) Fail(where, "an effect number is 1 to 120");
      out += char(n);
    }
  } else {
    Fail(where, "expected \"all\", \"none\" or a list of effect numbers");
  }
  return out;
}

// The bytes are read as unsigned, so that one above 127 becomes a positive number which ToEffects
// accepts again.
QJsonArray EffectsJson(const std::string& s) {
  QJsonArray a;
  for (unsigned char c : s) a.append(int(c));
  return a;
}

// Eight digits padded with zeros, in the form ToColour reads back unchanged: 0x4080FF becomes
// "0x004080FF". The prefix is added after toUpper so that its x stays small.
QString ColourJson(uint32_t c) { return "0x" + QString("%1").arg(c, 8, 16, QChar('0')).toUpper(); }

// The fields the author gives, from a JSON object; those it leaves out keep
// their values.
template <typename T>
void ReadFields(const QJsonObject& o, std::span<const LayoutField<T>> layout, T& target,
                const QString& where) {
  for (const auto& f : layout) {
    // Fields of another source are skipped even when the JSON holds them, so a manifest cannot set
    // them.
    if (f.source != FieldSource::Author) continue;
    const QJsonValue v = o.value(f.name);
    // Undefined means the key is absent. A null counts as given and fails in the converters below.
    if (v.isUndefined()) continue;
    const QString at = where + "." + f.name;
    // The kind must agree with the member type stored in the layout entry; std::get throws
    // std::bad_variant_access when the two differ.
    switch (f.kind) {
      case FieldKind::Int: target.*std::get<int32_t T::*>(f.member) = ToInt(v, at); break;
      case FieldKind::Colour: target.*std::get<uint32_t T::*>(f.member) = ToColour(v, at); break;
      case FieldKind::Flag: target.*std::get<bool T::*>(f.member) = ToFlag(v, at); break;
      case FieldKind::Byte: {
        const int32_t n = ToInt(v, at);
        // Checked before the cast, which would otherwise wrap: 256 would become 0.
        if (n < 0 || n > 255) Fail(at, "expected a number from 0 to 255");
        target.*std::get<uint8_t T::*>(f.member) = uint8_t(n);
        break;
      }
      case FieldKind::Chars:
      case FieldKind::Text: {
        if (!v.isString()) Fail(at, "expected text");
        std::string s = ToPackageText(v.toString());
        // Measured after the conversion, since the field's length is in package bytes.
        if (s.size() > size_t(f.length))
          Fail(at, QString("longer than %1 characters").arg(f.length));
        // A fixed field ends at its first NUL: the rest would be lost.
        if (s.find('\0') != std::string::npos) Fail(at, "holds a NUL character");
        target.*std::get<std::string T::*>(f.member) = s;
        break;
      }
      case FieldKind::Effects: {
        std::string s = ToEffects(v, at);
        // "all" makes 120 bytes, so it passes only where the field holds at least that many.
        if (s.size() > size_t(f.length)) Fail(at, "too many effects");
        target.*std::get<std::string T::*>(f.member) = s;
        break;
      }
    }
  }
}

// Every field the file holds (the reader's own are left out), or with
// authorOnly the fields a manifest sets, as JSON.
template <typename T>
void WriteFields(QJsonObject& o, std::span<const LayoutField<T>> layout, const T& source,
                 bool authorOnly = false) {
  for (const auto& f : layout) {
    // With authorOnly unset, as in the dump, fields that are neither the author's nor the reader's
    // are written as well.
    if (f.source == FieldSource::Reader) continue;
    if (authorOnly && f.source != FieldSource::Author) continue;
    switch (f.kind) {
      case FieldKind::Int: o[f.name] = source.*std::get<int32_t T::*>(f.member); break;
      case FieldKind::Colour:
        o[f.name] = ColourJson(source.*std::get<uint32_t T::*>(f.member));
        break;
      case FieldKind::Flag: o[f.name] = source.*std::get<bool T::*>(f.member); break;
      case FieldKind::Byte: o[f.name] = int(source.*std::get<uint8_t T::*>(f.member)); break;
      case FieldKind::Chars:
      case FieldKind::Text:
        o[f.name] = FromPackageText(source.*std::get<std::string T::*>(f.member));
        break;
      case FieldKind::Effects:
        o[f.name] = EffectsJson(source.*std::get<std::string T::*>(f.member));
        break;
    }
  }
}

// Only regular files: a device or a pipe could be endless.
void CheckReadable(const QString& path, const QString& where) {
  // The type is tested before the open, because opening a pipe could block until something writes
  // to it.
  const QFileInfo info(path);
  QFile f(path);
  if (!info.isFile() || !f.open(QIODevice::ReadOnly)) Fail(where, "cannot read " + path);
  // The largest size accepted is 2147483647 bytes, so a file of exactly 2 GiB is already refused.
  if (info.size() > 0x7FFFFFFF) Fail(where, "larger than 2 GiB: " + path);
}

// Resolves the file names of one manifest against its folder and reads the part that is common to
// items, masks, sounds and melodies.
class ManifestReader {
 public:
  // Without `checkFiles`, a file that cannot be read is kept by its path.
  ManifestReader(QString baseDir, bool checkFiles)
      : base_(std::move(baseDir)), checkFiles_(checkFiles) {}

  // The file's full path, once it is known to be readable; it is read only
  // when the package is made.
  std::string File(const QJsonValue& v, const QString& where) {
    if (!v.isString() || v.toString().isEmpty()) Fail(where, "expected a file name");
    // A name that is already absolute comes through filePath unchanged; a relative one is put
    // after the base folder.
    const QString path = QDir(base_).filePath(v.toString());
    if (checkFiles_) CheckReadable(path, where);
    // Made absolute and rid of "." and ".." steps, so the path kept in the show no longer depends
    // on the manifest's folder.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toStdString();
  }

  std::string OptionalFile(const QJsonObject& o, const char* name) {
    // An absent key gives an empty path, which stands for no file. A key that is present must hold
    // a name: null or "" fails in File.
    return o.contains(name) ? File(o.value(name), name) : std::string();
  }

  // An entry given as a file name or as {"file": ..., "packed": ...}.
  template <typename Record>
  void Entry(const QJsonValue& v, const QString& where, QJsonObject& fields, ShowEntry<Record>& e) {
    // The short form is turned into the long one, so callers can look up the extension and the
    // record's fields in `fields` either way.
    if (v.isString()) {
      fields = QJsonObject{{"file", v}};
    } else if (v.isObject()) {
      fields = v.toObject();
    } else {
      Fail(where, "expected a file name or an object");
    }
    e.file = File(fields.value("file"), where + ".file");
    // Without "packed" the entry keeps the value it was constructed with.
    if (fields.contains("packed")) e.packed = ToFlag(fields.value("packed"), where + ".packed");
  }

  // For records whose extension is not given.
  static std::string ExtensionOf(const QJsonObject& fields, size_t max) {
    // Works from the name as the manifest gives it, not from the resolved path.
    return ExtensionFromName(fields.value("file").toString().toStdString(), max);
  }

 private:
  QString base_;
  bool checkFiles_;
};

// Checks the file again although loading may have done so: time may have passed since, and a show
// loaded as written was never checked.
Bytes ReadShowFile(const std::string& file, const QString& where) {
  const QString path = QString::fromStdString(file);
  CheckReadable(path, where);
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) Fail(where, "cannot read " + path);
  const QByteArray b = f.readAll();
  return Bytes(b.begin(), b.end());
}

template <typename Record>
QJsonArray EntriesJson(const std::vector<ShowEntry<Record>>& entries,
                       std::span<const LayoutField<Record>> layout, const QDir& projectDir) {
  QJsonArray a;
  for (const auto& e : entries) {
    // "packed" is written in every entry, so reading the project back does not depend on the
    // default.
    QJsonObject o{{"file", projectDir.relativeFilePath(QString::fromStdString(e.file))},
                  {"packed", e.packed}};
    WriteFields(o, layout, e.record, true);
    a.append(o);
  }
  return a;
}

// Named strings by name, the reserved ones as a list in index order.
QJsonObject StringsJson(const PackageStrings& s) {
  QJsonObject strings;
  for (const StringField& f : StringLayout()) {
    // The index places the string in the package, the name is its key in the JSON. Effect
    // selections are bytes rather than text and so go out as number lists.
    const std::string& text = s.all[size_t(f.index)];
    strings[f.name] = f.kind == FieldKind::Effects ? QJsonValue(EffectsJson(text))
                                                   : QJsonValue(FromPackageText(text));
  }
  QJsonArray reserved;
  // The list holds the texts without their indices, so the reader must walk the reserved strings
  // in this same order to put them back.
  for (int i = 0; i < kStringCount; ++i)
    if (IsReservedString(i)) reserved.append(FromPackageText(s.all[size_t(i)]));
  strings["reserved"] = reserved;
  return strings;
}

// The single-file sections by their manifest names.
const struct {
  // The key in the manifest's root object, also used as the place in error messages.
  const char* name;
  // Parsing and saving walk this table, but ReadShowFiles and the file check in show_build.cpp
  // name the same six sections by hand: a new section has to be added there as well.
  ShowFile file;
} kShowFiles[] = {
    {"flashControl", &ShowContent::flashControl},
    {"previewImage", &ShowContent::previewImage},
    {"configBanner", &ShowContent::configBanner},
    {"exitBanner", &ShowContent::exitBanner},
    {"logo", &ShowContent::logo},
    {"background", &ShowContent::background},
};

// Reads a string that must be text. Its callers test for the key first, as an absent one would
// fail here like a wrong type.
std::string TextField(const QJsonObject& o, const char* name, size_t max, const QString& where) {
  const QJsonValue v = o.value(name);
  if (!v.isString()) Fail(where + "." + name, "expected text");
  std::string s = ToPackageText(v.toString());
  if (s.size() > max) Fail(where + "." + name, QString("longer than %1 characters").arg(max));
  return s;
}

}  // namespace

// Fields not set here keep the values PackageHeader gives them.
PackageHeader DefaultManifestHeader() {
  PackageHeader h;
  h.secondsPerItem = 5;
  h.displayOrder = 0;
  h.sizeMode = 0;
  h.effectSpeed = 4;
  h.loopMusic = true;
  h.exitOnMouseMove = true;
  h.exitOnMouseButton = true;
  h.exitOnKeyboard = true;
  h.exitOnEscape = true;
  h.allowCustomPlaylist = true;
  h.logoTransparentColor = kNoTransparentColor;
  return h;
}

// Parsing starts from this show, so a changed default also changes what a manifest that omits the
// field means. Saved projects are less affected, since ProjectJson writes out every header field
// an author can set.
ShowContent NewShow(const std::string& title) {
  ShowContent show;
  show.header = DefaultManifestHeader();
  show.strings.title() = title;
  // Appends to the string and so relies on a new ShowContent having no default effects. The range
  // matches what ToEffects gives for "all".
  for (int e = 1; e <= 120; ++e) show.strings.defaultEffects() += char(e);
  return show;
}

// The dot counts towards `max`: with 5, "photo.jpeg" gives ".JPEG" whole, while "clip.config"
// gives ".CONF". A name without a suffix gives a lone ".".
std::string ExtensionFromName(const std::string& file, size_t max) {
  const QString suffix = QFileInfo(QString::fromStdString(file)).suffix().toUpper();
  return ToPackageText(("." + suffix).left(qsizetype(max)));
}

namespace {

// The common path of all loading, with or without the file check. The first error throws, so a
// caller gets a complete show or none.
ShowContent ParseProjectFiles(const std::string& json, const std::string& baseDir,
                              const std::string& defaultTitle, bool checkFiles) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &err);
  if (err.error != QJsonParseError::NoError)
    throw ManifestError("manifest: " + err.errorString().toStdString() + " at offset " +
                        std::to_string(err.offset));
  if (!doc.isObject()) throw ManifestError("manifest: expected a JSON object");
  const QJsonObject root = doc.object();
  ManifestReader files(QString::fromStdString(baseDir), checkFiles);

  ShowContent c = NewShow(defaultTitle);
  // A missing section, or one that is no object, reads as an empty object, and the defaults stand.
  const QJsonObject header = root.value("header").toObject();
  ReadFields(header, HeaderLayout(), c.header, "header");

  const QJsonObject strings = root.value("strings").toObject();
  for (const StringField& f : StringLayout()) {
    // Strings left out keep what NewShow gave them; this is how `defaultTitle` survives when the
    // manifest has no title.
    if (!strings.contains(f.name)) continue;
    if (f.kind == FieldKind::Effects)
      c.strings.all[size_t(f.index)] = ToEffects(strings.value(f.name),
                                                 QString("strings.") + f.name);
    else
      c.strings.all[size_t(f.index)] = TextField(strings, f.name, 0xFFFF, "strings");
  }
  // The reserved strings in index order.
  const QJsonArray reserved = strings.value("reserved").toArray();
  // Counts through the list while i runs over all string indices: if 3 and 7 were the first
  // reserved ones, the list's first text would go to 3 and its second to 7. A shorter list leaves
  // the later ones as they are, and surplus texts are ignored.
  qsizetype next = 0;
  for (int i = 0; i < kStringCount && next < reserved.size(); ++i)
    if (IsReservedString(i)) c.strings.all[size_t(i)] = ToPackageText(reserved[next++].toString());

  // A section whose key is absent is set to an empty path.
  for (const auto& f : kShowFiles) c.*f.file = files.OptionalFile(root, f.name);
  // A picture's extension defaults to its file's.
  auto defaultExt = [&](const char* file, const char* field, std::string& ext) {
    // An extension given in the header wins. Otherwise "logo": "brand.png" sets logoExt to ".PNG";
    // with no file named, the field stays as it was.
    if (root.contains(file) && !header.contains(field))
      ext = ManifestReader::ExtensionOf(QJsonObject{{"file", root.value(file)}}, 5);
  };
  defaultExt("exitBanner", "exitBannerExt", c.header.exitBannerExt);
  defaultExt("logo", "logoExt", c.header.logoExt);
  defaultExt("background", "backgroundExt", c.header.backgroundExt);
  if (root.contains("presentation"))
    c.presentation = ToFlag(root.value("presentation"), "presentation");

  const QJsonArray items = root.value("items").toArray();
  for (qsizetype i = 0; i < items.size(); ++i) {
    const QString where = QString("items[%1]").arg(i);
    QJsonObject fields;
    ShowItem item;
    // Fills `fields` as well as the item, and both are needed by the two steps that follow.
    files.Entry(items[i], where, fields, item);
    // Set before ReadFields, so that a value in the manifest can replace the one derived from the
    // file's name.
    item.record.extension = ManifestReader::ExtensionOf(fields, 5);
    ReadFields(fields, ItemLayout(), item.record, where);
    c.items.push_back(std::move(item));
  }
  const QJsonArray masks = root.value("masks").toArray();
  for (qsizetype i = 0; i < masks.size(); ++i) {
    const QString where = QString("masks[%1]").arg(i);
    QJsonObject fields;
    ShowMask mask;
    files.Entry(masks[i], where, fields, mask);
    const std::string ext = ManifestReader::ExtensionOf(fields, 5);
    // Derived from the name first, as a default that ReadFields may override: "m.bmp" gives 0,
    // "m.png" gives 1 and anything else, such as "m.jpg", gives 2.
    mask.record.maskFormat = ext == ".BMP" ? 0 : ext == ".PNG" ? 1 : 2;
    ReadFields(fields, MaskLayout(), mask.record, where);
    c.masks.push_back(std::move(mask));
  }
  const QJsonArray sounds = root.value("sounds").toArray();
  for (qsizetype i = 0; i < sounds.size(); ++i) {
    const QString where = QString("sounds[%1]").arg(i);
    QJsonObject fields;
    ShowSound sound;
    files.Entry(sounds[i], where, fields, sound);
    // Sounds keep up to 7 characters with the dot, where the other records keep 5.
    sound.record.extension = ManifestReader::ExtensionOf(fields, 7);
    ReadFields(fields, SoundLayout(), sound.record, where);
    c.sounds.push_back(std::move(sound));
  }
  const QJsonArray melodies = root.value("melodies").toArray();
  for (qsizetype i = 0; i < melodies.size(); ++i) {
    const QString where = QString("melodies[%1]").arg(i);
    QJsonObject fields;
    ShowMelody melody;
    files.Entry(melodies[i], where, fields, melody);
    melody.record.extension = ManifestReader::ExtensionOf(fields, 5);
    ReadFields(fields, MelodyLayout(), melody.record, where);
    c.melodies.push_back(std::move(melody));
  }
  return c;
}

// Takes the manifest's own folder as the base, made absolute, so its relative names mean the same
// from whatever directory the program runs.
ShowContent LoadProjectFiles(const std::string& path, const std::string& defaultTitle,
                             bool checkFiles) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) throw ManifestError("cannot read manifest " + path);
  const QByteArray json = f.readAll();
  return ParseProjectFiles(json.toStdString(), QFileInfo(f).absolutePath().toStdString(),
                           defaultTitle, checkFiles);
}

}  // namespace

ShowContent ParseProject(const std::string& json, const std::string& baseDir,
                         const std::string& defaultTitle) {
  return ParseProjectFiles(json, baseDir, defaultTitle, true);
}

ShowContent LoadProject(const std::string& path, const std::string& defaultTitle) {
  return LoadProjectFiles(path, defaultTitle, true);
}

// The files are not looked at here, so missing ones show up later, through UnreadableShowFiles or
// when ReadShowFiles fails on them.
ShowContent LoadProjectAsWritten(const std::string& path, const std::string& defaultTitle) {
  return LoadProjectFiles(path, defaultTitle, false);
}

// BuildScreensaver calls this once with the items removed and then for single packed items, so it
// has to work on a show with any list empty and must not expect a complete one.
PackageContent ReadShowFiles(const ShowContent& show) {
  PackageContent c;
  c.header = show.header;
  c.strings = show.strings;
  auto section = [](const std::string& file, const char* where) {
    // An empty path means the show has no such section and gives no bytes, without an error.
    return file.empty() ? Bytes{} : ReadShowFile(file, where);
  };
  c.flashControl = section(show.flashControl, "flashControl");
  c.previewImage = section(show.previewImage, "previewImage");
  c.configBanner = section(show.configBanner, "configBanner");
  c.exitBanner = section(show.exitBanner, "exitBanner");
  c.logo = section(show.logo, "logo");
  c.background = section(show.background, "background");
  // One lambda serves all four lists because their entries share `file` and `packed`. The bytes
  // are passed on as read, with the flag beside them.
  auto entry = [](const auto& e, const char* list, size_t i) {
    return PackageEntry{ReadShowFile(e.file, QString("%1[%2].file").arg(list).arg(i)), e.packed};
  };
  for (size_t i = 0; i < show.items.size(); ++i)
    c.items.push_back({show.items[i].record, entry(show.items[i], "items", i)});
  for (size_t i = 0; i < show.masks.size(); ++i)
    c.masks.push_back({show.masks[i].record, entry(show.masks[i], "masks", i)});
  for (size_t i = 0; i < show.sounds.size(); ++i)
    c.sounds.push_back({show.sounds[i].record, entry(show.sounds[i], "sounds", i)});
  for (size_t i = 0; i < show.melodies.size(); ++i)
    c.melodies.push_back({show.melodies[i].record, entry(show.melodies[i], "melodies", i)});
  return c;
}

// Each file is checked twice on this way, once while parsing and once when it is read. All are
// checked before the first is loaded, so a missing file is reported early.
PackageContent ParseManifest(const std::string& json, const std::string& baseDir,
                             const std::string& defaultTitle) {
  return ReadShowFiles(ParseProject(json, baseDir, defaultTitle));
}

PackageContent LoadManifest(const std::string& path, const std::string& defaultTitle) {
  return ReadShowFiles(LoadProject(path, defaultTitle));
}

std::string ProjectJson(const ShowContent& show, const std::string& projectDir) {
  const QDir dir(QString::fromStdString(projectDir));
  QJsonObject root;
  QJsonObject header;
  // Only the author's fields go out, the same ones ReadFields takes in.
  WriteFields(header, HeaderLayout(), show.header, true);
  root["header"] = header;
  root["strings"] = StringsJson(show.strings);
  // Sections without a file are left out rather than written as "", which File would refuse on
  // loading.
  for (const auto& f : kShowFiles)
    if (!(show.*f.file).empty())
      root[f.name] = dir.relativeFilePath(QString::fromStdString(show.*f.file));
  root["items"] = EntriesJson(show.items, ItemLayout(), dir);
  root["masks"] = EntriesJson(show.masks, MaskLayout(), dir);
  root["sounds"] = EntriesJson(show.sounds, SoundLayout(), dir);
  root["melodies"] = EntriesJson(show.melodies, MelodyLayout(), dir);
  // Only when set: a screensaver's project reads as every manifest before.
  if (show.presentation) root["presentation"] = true;
  return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

void SaveProject(const ShowContent& show, const std::string& path) {
  const QString file = QString::fromStdString(path);
  // The names are made relative to the folder the project is saved in, the same folder
  // LoadProjectFiles later resolves them against. Saving to another folder therefore rewrites the
  // names and leaves the files where they are.
  const QByteArray json = QByteArray::fromStdString(
      ProjectJson(show, QFileInfo(file).absolutePath().toStdString()));
  // Written beside and renamed into place: a failed save keeps the old project.
  QSaveFile f(file);
  // The order matters: commit does the renaming and is reached only after a complete write. When
  // an earlier step fails, QSaveFile drops its temporary file as it goes out of scope.
  if (!f.open(QIODevice::WriteOnly) || f.write(json) != json.size() || !f.commit())
    throw ManifestError("cannot write project " + path);
}

namespace {

// Describes where an entry lies. The position is passed in, because melodies and the other records
// compute it differently.
QJsonObject EntryJson(const EntryLocation& e, int64_t position) {
  return QJsonObject{{"dataOffset", e.dataOffset},
                     {"dataSize", e.dataSize},
                     {"packedSize", e.packedSize},
                     {"packed", e.packed()},
                     {"filePosition", qint64(position)}};
}

}  // namespace

std::string DumpPackageJson(const Package& p) {
  QJsonObject root;
  root["fileSize"] = qint64(p.fileSize());
  root["packageStart"] = qint64(p.packageStart());

  QJsonObject header;
  // Called without authorOnly, so the dump also shows the fields a manifest cannot set.
  WriteFields(header, HeaderLayout(), p.header);
  root["header"] = header;

  // Listed by the value of Section, which starts at 1: section k has the name at k - 1. The order
  // here and the bound of the loop below must follow that enum.
  static const char* kSectionNames[] = {
      "flashControl", "previewImage", "configBanner", "exitBanner", "logo",   "itemRecords",
      "maskRecords",  "soundRecords", "background",   "melodies",   "strings"};
  QJsonObject sections;
  for (int k = 1; k <= 11; ++k) {
    const Section s = static_cast<Section>(k);
    QJsonObject sec{{"filePosition", qint64(p.SectionStart(s))}};
    // Sizes come from the header; the strings section is listed by its position alone.
    if (s != Section::Strings) sec["size"] = SectionSize(p.header, s);
    sections[kSectionNames[k - 1]] = sec;
  }
  root["sections"] = sections;

  root["strings"] = StringsJson(p.strings);

  // Each record with its fields and where its entry lies in the file
  // (melodies count from their own section).
  const auto records = [&p](const auto& list, const auto& layout, auto position) {
    QJsonArray out;
    for (const auto& r : list) {
      // `position` is a pointer to a member function of Package, which lets the same code serve
      // melodies with their own way of counting.
      QJsonObject o = EntryJson(r.entry, (p.*position)(r.entry));
      // The record's fields join the same object as the location, so a layout field named like one
      // of the location's keys would replace it.
      WriteFields(o, layout, r);
      out.append(o);
    }
    return out;
  };
  root["items"] = records(p.items, ItemLayout(), &Package::EntryPosition);
  root["masks"] = records(p.masks, MaskLayout(), &Package::EntryPosition);
  root["sounds"] = records(p.sounds, SoundLayout(), &Package::EntryPosition);
  root["melodies"] = records(p.melodies, MelodyLayout(), &Package::MelodyPosition);
  return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace saver
