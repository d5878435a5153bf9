/*
 * Turns a JSON manifest and the files it names into the content of a package, and a package that
 * has been read back into JSON. Both directions run on the same field tables, so a setting has one
 * name and one kind for reading and for dumping. ParseManifest starts from defaults, lays the
 * manifest's values over them and loads the named files through ManifestReader. Errors go through
 * Fail with the place in the manifest, such as items[2].sizeMode. The dump describes entries by
 * position and size without naming files, so it cannot serve as a manifest as it stands.
 */
#include "manifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <variant>

#include "base/text.h"

namespace saver {
namespace {

// Says how a value is checked and written in JSON. Chars5, Text and Effects are all stored in a
// std::string, so the member's type alone could not tell them apart.
enum class Kind { Int, Colour, Flag, Chars5, Text, Effects };

// A field of a struct, by member pointer, with its JSON name and kind.
template <typename T>
struct Field {
  // The key in the JSON, for reading and for the dump. Renaming it makes existing manifests lose
  // the setting without an error, since unknown keys are skipped.
  const char* name;
  Kind kind;
  // The alternative held must fit the kind: Int needs int32_t, Colour uint32_t, Flag bool and the
  // rest std::string. A mismatch compiles, but std::get throws when the field is used.
  std::variant<int32_t T::*, uint32_t T::*, bool T::*, std::string T::*> member;
};

using HF = Field<PackageHeader>;
// Header fields a manifest sets; counts and sizes are the writer's.
const HF kHeaderFields[] = {
    {"secondsPerItem", Kind::Int, &PackageHeader::secondsPerItem},
    {"displayOrder", Kind::Int, &PackageHeader::displayOrder},
    {"backgroundColor", Kind::Colour, &PackageHeader::backgroundColor},
    {"backgroundColor2", Kind::Colour, &PackageHeader::backgroundColor2},
    {"gradientStyle", Kind::Int, &PackageHeader::gradientStyle},
    {"backgroundPictureMode", Kind::Int, &PackageHeader::backgroundPictureMode},
    {"useDesktopBackground", Kind::Flag, &PackageHeader::useDesktopBackground},
    {"randomColors", Kind::Flag, &PackageHeader::randomColors},
    {"randomGradient", Kind::Flag, &PackageHeader::randomGradient},
    {"repaintBackgroundPerItem", Kind::Flag, &PackageHeader::repaintBackgroundPerItem},
    {"sizeMode", Kind::Int, &PackageHeader::sizeMode},
    {"loopMusic", Kind::Flag, &PackageHeader::loopMusic},
    {"muteSounds", Kind::Flag, &PackageHeader::muteSounds},
    {"shuffleMusic", Kind::Flag, &PackageHeader::shuffleMusic},
    {"startOnDesktop", Kind::Flag, &PackageHeader::startOnDesktop},
    {"firstItemIsIntro", Kind::Flag, &PackageHeader::firstItemIsIntro},
    {"videoSoundOff", Kind::Flag, &PackageHeader::videoSoundOff},
    {"allowCustomPlaylist", Kind::Flag, &PackageHeader::allowCustomPlaylist},
    {"playOneRandom", Kind::Flag, &PackageHeader::playOneRandom},
    {"exitOnMouseMove", Kind::Flag, &PackageHeader::exitOnMouseMove},
    {"exitOnMouseButton", Kind::Flag, &PackageHeader::exitOnMouseButton},
    {"exitOnKeyboard", Kind::Flag, &PackageHeader::exitOnKeyboard},
    {"exitOnEscape", Kind::Flag, &PackageHeader::exitOnEscape},
    {"disableDualMonitor", Kind::Flag, &PackageHeader::disableDualMonitor},
    {"wallpaperKeyEnabled", Kind::Flag, &PackageHeader::wallpaperKeyEnabled},
    {"hideGeneralTab", Kind::Flag, &PackageHeader::hideGeneralTab},
    {"hidePositionTab", Kind::Flag, &PackageHeader::hidePositionTab},
    {"hideEffectsTab", Kind::Flag, &PackageHeader::hideEffectsTab},
    {"hideSoundTab", Kind::Flag, &PackageHeader::hideSoundTab},
    {"hideBehaviorTab", Kind::Flag, &PackageHeader::hideBehaviorTab},
    {"effectSpeed", Kind::Int, &PackageHeader::effectSpeed},
    {"backgroundExt", Kind::Chars5, &PackageHeader::backgroundExt},
    {"exitBannerExt", Kind::Chars5, &PackageHeader::exitBannerExt},
    {"logoExt", Kind::Chars5, &PackageHeader::logoExt},
    {"logoPosition", Kind::Int, &PackageHeader::logoPosition},
    {"logoMarginX", Kind::Int, &PackageHeader::logoMarginX},
    {"logoMarginY", Kind::Int, &PackageHeader::logoMarginY},
    {"logoTransparentColor", Kind::Colour, &PackageHeader::logoTransparentColor},
};

// Counts and sizes: shown by the dump, never taken from a manifest.
const HF kComputedHeaderFields[] = {
    {"packageSize", Kind::Int, &PackageHeader::packageSize},
    {"itemCount", Kind::Int, &PackageHeader::itemCount},
    {"melodyCount", Kind::Int, &PackageHeader::melodyCount},
    {"maskCount", Kind::Int, &PackageHeader::maskCount},
    {"soundCount", Kind::Int, &PackageHeader::soundCount},
    {"flashControlSize", Kind::Int, &PackageHeader::flashControlSize},
    {"previewImageSize", Kind::Int, &PackageHeader::previewImageSize},
    {"configBannerSize", Kind::Int, &PackageHeader::configBannerSize},
    {"exitBannerPackedSize", Kind::Int, &PackageHeader::exitBannerPackedSize},
    {"exitBannerSize", Kind::Int, &PackageHeader::exitBannerSize},
    {"logoPackedSize", Kind::Int, &PackageHeader::logoPackedSize},
    {"logoSize", Kind::Int, &PackageHeader::logoSize},
    {"itemRecordsSize", Kind::Int, &PackageHeader::itemRecordsSize},
    {"maskRecordsSize", Kind::Int, &PackageHeader::maskRecordsSize},
    {"soundRecordsSize", Kind::Int, &PackageHeader::soundRecordsSize},
    {"backgroundPackedSize", Kind::Int, &PackageHeader::backgroundPackedSize},
    {"backgroundSize", Kind::Int, &PackageHeader::backgroundSize},
    {"melodySectionSize", Kind::Int, &PackageHeader::melodySectionSize},
};

using IF = Field<ItemRecord>;
// Fields of one entry of "items", beside its "file" and "packed". The dump writes the same names
// next to the entry's position and sizes.
const IF kItemFields[] = {
    {"extension", Kind::Chars5, &ItemRecord::extension},
    {"captionPosition", Kind::Int, &ItemRecord::captionPosition},
    {"captionColor", Kind::Colour, &ItemRecord::captionColor},
    {"captionMarginX", Kind::Int, &ItemRecord::captionMarginX},
    {"captionMarginY", Kind::Int, &ItemRecord::captionMarginY},
    {"captionBackColor", Kind::Colour, &ItemRecord::captionBackColor},
    {"captionFontName", Kind::Text, &ItemRecord::captionFontName},
    {"captionFontStyle", Kind::Int, &ItemRecord::captionFontStyle},
    {"captionFontSize", Kind::Int, &ItemRecord::captionFontSize},
    {"captionText", Kind::Text, &ItemRecord::captionText},
    {"captionTransparent", Kind::Int, &ItemRecord::captionTransparent},
    {"captionSmooth", Kind::Int, &ItemRecord::captionSmooth},
    {"captionShadow", Kind::Int, &ItemRecord::captionShadow},
    {"durationSeconds", Kind::Int, &ItemRecord::durationSeconds},
    {"sizeMode", Kind::Int, &ItemRecord::sizeMode},
    {"maskIndex", Kind::Int, &ItemRecord::maskIndex},
    {"soundIndex", Kind::Int, &ItemRecord::soundIndex},
    {"imageFlags", Kind::Int, &ItemRecord::imageFlags},
    {"effects", Kind::Effects, &ItemRecord::effects},
    {"effectSpeed", Kind::Int, &ItemRecord::effectSpeed},
};

// Named strings by their index; the others are "reserved".
const std::pair<const char*, int> kStringNames[] = {
    {"title", PackageStrings::Title},
    {"aboutText", PackageStrings::AboutText},
    {"websiteUrl", PackageStrings::WebsiteUrl},
    {"helpKeyUrl", PackageStrings::HelpKeyUrl},
    {"exitUrl", PackageStrings::ExitUrl},
    {"bannerUrl", PackageStrings::BannerUrl},
    {"exitBannerUrl", PackageStrings::ExitBannerUrl},
    {"defaultEffects", PackageStrings::DefaultEffects},
    {"translationTable", PackageStrings::TranslationTable},
};
// The place in the "reserved" array picks the string: the element at index 2 is string 5, the one
// at index 7 is string 14. Reading and dumping share this order, so changing it would shift the
// strings of existing manifests.
const int kReservedStrings[] = {3, 4, 5, 6, 7, 8, 9, 14, 15};

// Package text is in the ANSI code page; JSON text is Unicode.
std::string ToPackageText(const QString& s) {
  // Gives one byte for each Latin-1 character. Length limits are tested on this result, so they
  // count bytes of the package and not of the JSON file.
  const QByteArray b = s.toLatin1();
  return std::string(b.constData(), size_t(b.size()));
}
QString FromPackageText(const std::string& s) { return FromLatin1(s); }

// Never returns, which is why ToColour can end in a call to it without a return value.
[[noreturn]] void Fail(const QString& where, const QString& what) {
  throw ManifestError((where + ": " + what).toStdString());
}

int32_t ToInt(const QJsonValue& v, const QString& where) {
  if (!v.isDouble()) Fail(where, "expected a whole number");
  // JSON numbers arrive as doubles. 3.0 passes as 3; 2.5 becomes 2 on the way through int64_t, no
  // longer equals itself and is refused.
  const double d = v.toDouble();
  // The range first: converting a double outside int64_t's is undefined.
  if (!(d >= -2147483648.0 && d <= 2147483647.0) || d != double(int64_t(d)))
    Fail(where, "expected a 32-bit whole number");
  return int32_t(d);
}

// A colour as a number, "0x00BBGGRR" or "#RRGGBB".
uint32_t ToColour(const QJsonValue& v, const QString& where) {
  // A plain number is taken as the stored value, with no exchange of red and blue. It needs the
  // full unsigned range, which ToInt would refuse from 2147483648 up.
  if (v.isDouble()) {
    const double d = v.toDouble();
    if (!(d >= 0 && d <= 4294967295.0) || d != double(int64_t(d))) Fail(where, "colour out of range");
    return uint32_t(d);
  }
  const QString s = v.toString();
  bool ok = false;
  // Already in the stored order, so it is used as read. This is also the form ColourJson writes,
  // which lets a dumped colour be pasted into a manifest.
  if (s.startsWith("0x", Qt::CaseInsensitive)) {
    const uint32_t c = s.mid(2).toUInt(&ok, 16);
    if (ok) return c;
  } else if (s.startsWith('#') && s.size() == 7) {
    const uint32_t rgb = s.mid(1).toUInt(&ok, 16);
    // Exchanges red and blue and leaves green in place: "#FF8000" is read as 0xFF8000 and becomes
    // 0x000080FF.
    if (ok) return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16);
  }
  Fail(where, "expected a colour: a number, \"0x00BBGGRR\" or \"#RRGGBB\"");
}

bool ToFlag(const QJsonValue& v, const QString& where) {
  // Numbers are accepted as well, zero for false and any other whole number for true. Text such as
  // "yes" fails in ToInt.
  if (v.isBool()) return v.toBool();
  return ToInt(v, where) != 0;
}

// An effect selection: "all", "none", or a list of effect numbers.
std::string ToEffects(const QJsonValue& v, const QString& where) {
  // One byte for each effect, in the order given and with repeats kept. "none" and an empty list
  // both leave the string empty.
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

QJsonArray EffectsJson(const std::string& s) {
  QJsonArray a;
  // Read as unsigned, so that a byte of 128 or more does not turn into a negative number.
  for (unsigned char c : s) a.append(int(c));
  return a;
}

// Padded to eight digits, so black is 0x00000000. Only the digits are made upper case; the x of
// the prefix stays small.
QString ColourJson(uint32_t c) { return "0x" + QString("%1").arg(c, 8, 16, QChar('0')).toUpper(); }

// Lays the fields present in the object over the target. An absent field keeps what the target
// held, so defaults have to be set before the call. An explicit null is not absent: it fails the
// check of its kind. Names outside the table are ignored.
template <typename T>
void ReadFields(const QJsonObject& o, const Field<T>* begin, const Field<T>* end, T& target,
                const QString& where) {
  for (auto f = begin; f != end; ++f) {
    const QJsonValue v = o.value(f->name);
    if (v.isUndefined()) continue;
    const QString at = where + "." + f->name;
    switch (f->kind) {
      case Kind::Int: target.*std::get<int32_t T::*>(f->member) = ToInt(v, at); break;
      case Kind::Colour: target.*std::get<uint32_t T::*>(f->member) = ToColour(v, at); break;
      case Kind::Flag: target.*std::get<bool T::*>(f->member) = ToFlag(v, at); break;
      case Kind::Chars5:
      case Kind::Text: {
        if (!v.isString()) Fail(at, "expected text");
        std::string s = ToPackageText(v.toString());
        // The dot counts: .JPEG just fits in five. A longer value is an error and is not cut,
        // unlike an extension taken from a file name.
        const size_t max = f->kind == Kind::Chars5 ? 5 : kShortStringMax;
        if (s.size() > max) Fail(at, QString("longer than %1 characters").arg(max));
        // A fixed field ends at its first NUL: the rest would be lost.
        if (s.find('\0') != std::string::npos) Fail(at, "holds a NUL character");
        target.*std::get<std::string T::*>(f->member) = s;
        break;
      }
      case Kind::Effects: {
        std::string s = ToEffects(v, at);
        if (s.size() > size_t(kShortStringMax)) Fail(at, "too many effects");
        target.*std::get<std::string T::*>(f->member) = s;
        break;
      }
    }
  }
}

// The counterpart of ReadFields. It writes each field of the table, also those that hold their
// default, and leaves other keys of the object alone, so several tables can fill one object.
template <typename T>
void WriteFields(QJsonObject& o, const Field<T>* begin, const Field<T>* end, const T& source) {
  for (auto f = begin; f != end; ++f) {
    switch (f->kind) {
      case Kind::Int: o[f->name] = source.*std::get<int32_t T::*>(f->member); break;
      case Kind::Colour: o[f->name] = ColourJson(source.*std::get<uint32_t T::*>(f->member)); break;
      case Kind::Flag: o[f->name] = source.*std::get<bool T::*>(f->member); break;
      case Kind::Chars5:
      case Kind::Text:
        o[f->name] = FromPackageText(source.*std::get<std::string T::*>(f->member));
        break;
      case Kind::Effects: o[f->name] = EffectsJson(source.*std::get<std::string T::*>(f->member)); break;
    }
  }
}

// Loads the files a manifest names, relative to the folder it was made with. It keeps nothing but
// that folder, so the order of calls does not matter.
class ManifestReader {
 public:
  explicit ManifestReader(QString baseDir) : base_(std::move(baseDir)) {}

  Bytes File(const QJsonValue& v, const QString& where) {
    if (!v.isString() || v.toString().isEmpty()) Fail(where, "expected a file name");
    // An absolute name is used as it is; base_ applies to relative ones only.
    const QString path = QDir(base_).filePath(v.toString());
    // Only regular files: a device or a pipe could be endless.
    const QFileInfo info(path);
    QFile f(path);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly)) Fail(where, "cannot read " + path);
    // Tested before reading, so that a huge file is not loaded first. The limit is the largest
    // int32_t, the type of the header's size fields.
    if (info.size() > 0x7FFFFFFF) Fail(where, "larger than 2 GiB: " + path);
    const QByteArray b = f.readAll();
    return Bytes(b.begin(), b.end());
  }

  Bytes OptionalFile(const QJsonObject& o, const char* name) {
    // Only a missing key means no file. A key with null or an empty name goes to File and fails,
    // so a slip is not taken for an omission.
    return o.contains(name) ? File(o.value(name), name) : Bytes{};
  }

  // An entry given as a file name or as {"file": ..., "packed": ...}.
  PackageEntry Entry(const QJsonValue& v, const QString& where, QJsonObject& fields) {
    // Hands the entry's object back in fields, where the caller finds the record's other settings.
    // A bare name is turned into an object with "file" alone, so callers handle one form only.
    PackageEntry e;
    if (v.isString()) {
      fields = QJsonObject{{"file", v}};
    } else if (v.isObject()) {
      fields = v.toObject();
    } else {
      Fail(where, "expected a file name or an object");
    }
    e.bytes = File(fields.value("file"), where + ".file");
    // When the key is absent, packed keeps the default of PackageEntry.
    if (fields.contains("packed")) e.packed = ToFlag(fields.value("packed"), where + ".packed");
    return e;
  }

  // ".JPG" from "photo.jpg", for records whose extension is not given.
  static std::string ExtensionOf(const QJsonObject& fields, size_t max) {
    // Takes what follows the last dot, so a.tar.gz gives .GZ, and cuts the result to max:
    // clip.jpeg2000 with a max of 5 gives .JPEG. A name without a suffix gives a lone dot.
    const QString suffix = QFileInfo(fields.value("file").toString()).suffix().toUpper();
    return ToPackageText(("." + suffix).left(qsizetype(max)));
  }

 private:
  QString base_;
};

// A record's fixed text field ends at its first NUL: the rest would be lost.
std::string FixedTextField(const QJsonObject& o, const char* name, size_t max,
                           const QString& where);

// Accepts a NUL inside the text, which FixedTextField refuses. A missing field is an error here,
// so callers with an optional field test for it first.
std::string TextField(const QJsonObject& o, const char* name, size_t max, const QString& where) {
  const QJsonValue v = o.value(name);
  if (!v.isString()) Fail(where + "." + name, "expected text");
  std::string s = ToPackageText(v.toString());
  if (s.size() > max) Fail(where + "." + name, QString("longer than %1 characters").arg(max));
  return s;
}

std::string FixedTextField(const QJsonObject& o, const char* name, size_t max,
                           const QString& where) {
  std::string s = TextField(o, name, max, where);
  if (s.find('\0') != std::string::npos) Fail(where + "." + name, "holds a NUL character");
  return s;
}

}  // namespace

PackageHeader DefaultManifestHeader() {
  // The values of a manifest that sets nothing; fields not named here keep the defaults of
  // PackageHeader. A change reaches every manifest that leaves the field out, at its next build.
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

PackageContent ParseManifest(const std::string& json, const std::string& baseDir,
                             const std::string& defaultTitle) {
  // Each part is set to its default before the manifest's value is applied, and the steps below
  // rely on that order. A missing section reads as an empty object or array and changes nothing.
  // The first error throws, so the caller gets either the whole content or none.
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &err);
  if (err.error != QJsonParseError::NoError)
    throw ManifestError("manifest: " + err.errorString().toStdString() + " at offset " +
                        std::to_string(err.offset));
  if (!doc.isObject()) throw ManifestError("manifest: expected a JSON object");
  const QJsonObject root = doc.object();
  ManifestReader files(QString::fromStdString(baseDir));

  PackageContent c;
  c.header = DefaultManifestHeader();
  const QJsonObject header = root.value("header").toObject();
  ReadFields(header, std::begin(kHeaderFields), std::end(kHeaderFields), c.header, "header");

  // Set before the strings are read, so a "title" in the manifest replaces it, even with an empty
  // text.
  c.strings.title() = defaultTitle;
  // Effects 1 to 120, the same as "all". A "defaultEffects" in the manifest replaces the whole
  // selection and does not add to it.
  for (int e = 1; e <= 120; ++e) c.strings.defaultEffects() += char(e);
  const QJsonObject strings = root.value("strings").toObject();
  for (const auto& [name, index] : kStringNames) {
    if (!strings.contains(name)) continue;
    // This string holds effect numbers as bytes, so it is read as a selection and not as text.
    if (index == PackageStrings::DefaultEffects)
      c.strings.all[size_t(index)] = ToEffects(strings.value(name), QString("strings.") + name);
    else
      c.strings.all[size_t(index)] = TextField(strings, name, 0xFFFF, "strings");
  }
  const QJsonArray reserved = strings.value("reserved").toArray();
  // A short array leaves the remaining reserved strings as they are, and elements past the end of
  // the table are ignored.
  for (qsizetype i = 0; i < reserved.size() && i < qsizetype(std::size(kReservedStrings)); ++i)
    c.strings.all[size_t(kReservedStrings[i])] = ToPackageText(reserved[i].toString());

  c.flashControl = files.OptionalFile(root, "flashControl");
  c.previewImage = files.OptionalFile(root, "previewImage");
  c.configBanner = files.OptionalFile(root, "configBanner");
  c.exitBanner = files.OptionalFile(root, "exitBanner");
  c.logo = files.OptionalFile(root, "logo");
  c.background = files.OptionalFile(root, "background");
  // A picture's extension defaults to its file's.
  auto defaultExt = [&](const char* file, const char* field, std::string& ext) {
    // An extension given in the header wins, even an empty one, because the test is for the key
    // and not for its value.
    if (root.contains(file) && !header.contains(field))
      ext = ManifestReader::ExtensionOf(QJsonObject{{"file", root.value(file)}}, 5);
  };
  defaultExt("exitBanner", "exitBannerExt", c.header.exitBannerExt);
  defaultExt("logo", "logoExt", c.header.logoExt);
  defaultExt("background", "backgroundExt", c.header.backgroundExt);

  const QJsonArray items = root.value("items").toArray();
  for (qsizetype i = 0; i < items.size(); ++i) {
    const QString where = QString("items[%1]").arg(i);
    QJsonObject fields;
    PackageContent::Item item;
    // Comes first, because it fills fields, which the next two lines read.
    item.data = files.Entry(items[i], where, fields);
    // A default only: ReadFields replaces it when the item has an "extension" of its own.
    item.record.extension = ManifestReader::ExtensionOf(fields, 5);
    ReadFields(fields, std::begin(kItemFields), std::end(kItemFields), item.record, where);
    c.items.push_back(std::move(item));
  }
  const QJsonArray masks = root.value("masks").toArray();
  for (qsizetype i = 0; i < masks.size(); ++i) {
    const QString where = QString("masks[%1]").arg(i);
    QJsonObject fields;
    PackageContent::Mask mask;
    mask.data = files.Entry(masks[i], where, fields);
    const std::string ext = ManifestReader::ExtensionOf(fields, 5);
    // ExtensionOf has made the suffix upper case, so mask.png counts as .PNG and gets 1. Anything
    // that is neither .BMP nor .PNG gets 2, until an explicit "maskFormat" overrides it.
    mask.record.maskFormat = ext == ".BMP" ? 0 : ext == ".PNG" ? 1 : 2;
    if (fields.contains("maskFormat"))
      mask.record.maskFormat = uint8_t(ToInt(fields.value("maskFormat"), where + ".maskFormat"));
    c.masks.push_back(std::move(mask));
  }
  const QJsonArray sounds = root.value("sounds").toArray();
  for (qsizetype i = 0; i < sounds.size(); ++i) {
    const QString where = QString("sounds[%1]").arg(i);
    QJsonObject fields;
    PackageContent::Sound sound;
    sound.data = files.Entry(sounds[i], where, fields);
    // Seven characters for a sound, where items and melodies have five. The explicit value is
    // refused when it is longer; the one from the file name is cut.
    sound.record.extension = fields.contains("extension")
                                 ? FixedTextField(fields, "extension", 7, where)
                                 : ManifestReader::ExtensionOf(fields, 7);
    c.sounds.push_back(std::move(sound));
  }
  const QJsonArray melodies = root.value("melodies").toArray();
  for (qsizetype i = 0; i < melodies.size(); ++i) {
    const QString where = QString("melodies[%1]").arg(i);
    QJsonObject fields;
    PackageContent::Melody melody;
    melody.data = files.Entry(melodies[i], where, fields);
    // As for sounds, but with the limit of five.
    melody.record.extension = fields.contains("extension")
                                  ? FixedTextField(fields, "extension", 5, where)
                                  : ManifestReader::ExtensionOf(fields, 5);
    c.melodies.push_back(std::move(melody));
  }
  return c;
}

PackageContent LoadManifest(const std::string& path, const std::string& defaultTitle) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) throw ManifestError("cannot read manifest " + path);
  const QByteArray json = f.readAll();
  // File names in the manifest are resolved from the manifest's own folder, so the result does not
  // depend on the directory the tool is started in.
  return ParseManifest(json.toStdString(), QFileInfo(f).absolutePath().toStdString(), defaultTitle);
}

namespace {

// Gives the offset as the record stores it and the place in the file side by side. The caller
// works out the position, because melodies are located by another function than items, masks and
// sounds.
QJsonObject EntryJson(const EntryLocation& e, int64_t position) {
  return QJsonObject{{"dataOffset", e.dataOffset},
                     {"dataSize", e.dataSize},
                     {"packedSize", e.packedSize},
                     {"packed", e.packed()},
                     {"filePosition", qint64(position)}};
}

}  // namespace

std::string DumpPackageJson(const Package& p) {
  // Describes the package without the contents of its files. Keys come out in alphabetical order,
  // since QJsonObject sorts them, so the order of the assignments below does not show.
  QJsonObject root;
  root["fileSize"] = qint64(p.fileSize());
  root["packageStart"] = qint64(p.packageStart());

  QJsonObject header;
  // Both tables go into one object, so no name may stand in both. A manifest may repeat these
  // computed fields, but reading ignores them.
  WriteFields(header, std::begin(kComputedHeaderFields), std::end(kComputedHeaderFields), p.header);
  WriteFields(header, std::begin(kHeaderFields), std::end(kHeaderFields), p.header);
  root["header"] = header;

  // In the order of the Section values, which start at 1: the name of section k is at index k - 1.
  // A new section needs its name at the matching place and a higher loop bound.
  static const char* kSectionNames[] = {"flashControl", "previewImage", "configBanner",
                                        "exitBanner",   "logo",         "itemRecords",
                                        "maskRecords",  "soundRecords", "background",
                                        "melodies",     "strings"};
  QJsonObject sections;
  for (int k = 1; k <= 11; ++k) {
    const Section s = static_cast<Section>(k);
    QJsonObject sec{{"filePosition", qint64(p.SectionStart(s))}};
    // The strings section is listed with its position alone; SectionSize is not asked about it.
    if (s != Section::Strings) sec["size"] = SectionSize(p.header, s);
    sections[kSectionNames[k - 1]] = sec;
  }
  root["sections"] = sections;

  QJsonObject strings;
  for (const auto& [name, index] : kStringNames) {
    // Written as a list of numbers, as its bytes are effect numbers and not characters. ToEffects
    // reads the same form.
    if (index == PackageStrings::DefaultEffects)
      strings[name] = EffectsJson(p.strings.all[size_t(index)]);
    else
      strings[name] = FromPackageText(p.strings.all[size_t(index)]);
  }
  QJsonArray reserved;
  for (int i : kReservedStrings) reserved.append(FromPackageText(p.strings.all[size_t(i)]));
  strings["reserved"] = reserved;
  root["strings"] = strings;

  QJsonArray items;
  for (const auto& r : p.items) {
    QJsonObject o = EntryJson(r.entry, p.EntryPosition(r.entry));
    WriteFields(o, std::begin(kItemFields), std::end(kItemFields), r);
    items.append(o);
  }
  root["items"] = items;
  QJsonArray masks;
  for (const auto& r : p.masks) {
    QJsonObject o = EntryJson(r.entry, p.EntryPosition(r.entry));
    o["maskFormat"] = int(r.maskFormat);
    masks.append(o);
  }
  root["masks"] = masks;
  QJsonArray sounds;
  for (const auto& r : p.sounds) {
    QJsonObject o = EntryJson(r.entry, p.EntryPosition(r.entry));
    o["extension"] = FromPackageText(r.extension);
    sounds.append(o);
  }
  root["sounds"] = sounds;
  QJsonArray melodies;
  for (const auto& r : p.melodies) {
    // Melodies need MelodyPosition here; EntryPosition serves the three record lists above.
    QJsonObject o = EntryJson(r.entry, p.MelodyPosition(r.entry));
    o["extension"] = FromPackageText(r.extension);
    melodies.append(o);
  }
  root["melodies"] = melodies;
  return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace saver
