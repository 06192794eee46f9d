// Files that operators copy around: a module's settings file, the kernel configuration and a
// language file, and a sealed secret as a settings file holds it. What a settings file held
// reads the same after a save and a fresh load; a language file's texts survive the table's own
// binary form; nothing read ever crashes the lookups that format with it; only a value in the
// sealed form opens, and any secret sealed opens as it was.
#include "core/foundation/Languages.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/KernelSettings.h"
#include "core/kernel/SecretSealer.h"
#include "core/kernel/ZelSettings.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/fuzz/RoundTrip.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// The first input byte modulo kKinds picks the kind, and each seed starts with its kind as that
// byte. Reordering the values would send saved inputs to another check, and kKinds has to stay
// last because it is the divisor.
enum Kind : uint8_t { kModuleSettings, kKernelConfiguration, kLanguageFile, kSealedSecret, kKinds };

// Lookup keys compared before a save and after a reload. The keys the checks write themselves,
// Fuzz/Saved and Fuzz, are left out on purpose: listing one would make the two snapshots differ.
const char* const kKeys[] = {"KTX/Hostname", "KTX/Decoders/Count", "Name", "Remote",
                             "A/B",          "settings",           "Kernel/Port"};

// One folder for the whole process, made on the first call and shared by the seeds and the checks,
// so each user keeps to a subfolder of its own.
const std::filesystem::path& Folder() {
    static const TempDir folder;
    return folder.Path();
}

// The sealer of a data folder of its own, its key made by the first seal.
const CSecretSealer& Sealer() {
    // Seeds and checks share this one object, so a secret sealed as a seed meets the same key when
    // it is opened in the same process. Calling Folder() here also finishes the folder first, so
    // it is destroyed after the sealer.
    static const CSecretSealer sealer(CSecretSealer::KeyPathIn((Folder() / "sealer").string()));
    return sealer;
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    // Empties the file's whole directory, so nothing an earlier input left beside it can affect
    // this one. The path must therefore lie in a subfolder: directly under Folder() this would
    // delete the sealer's data too.
    std::filesystem::remove_all(path.parent_path());
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Asks for each key in the order of kKeys, so two results can be compared with ==. A lookup that
// returns false gives a marker instead of an empty text, which keeps a lost key apart from an
// empty value.
template <typename Get>
std::vector<std::string> Values(Get get) {
    std::vector<std::string> values;
    for (const char* key : kKeys) {
        std::string value;
        values.push_back(get(key, value) ? value : "<missing>");
    }
    return values;
}

void CheckModuleSettings(const std::string& bytes) {
    const std::filesystem::path path = Folder() / "module" / "Settings.xml";
    WriteBytes(path, bytes);
    std::vector<std::string> before;
    {
        CZelSettings settings;
        // Bytes that don't load end the input here, as there is nothing to compare. From here on,
        // a failing reload is an error.
        if (!settings.Load(path.string()))
            return;
        before = Values([&](const char* key, std::string& value) {
            return settings.GetString(key, value, "");
        });
        FUZZ_CHECK(settings.SetString("Fuzz/Saved", "1"));
        if (!settings.Save(path.string()))
            return;
    }
    // A second object, made after the first is gone, so the values can only come from the file and
    // not from memory.
    CZelSettings again;
    FUZZ_CHECK(again.Load(path.string()));
    FUZZ_CHECK(Values([&](const char* key, std::string& value) {
                   return again.GetString(key, value, "");
               }) == before);
}

void CheckKernelConfiguration(const std::string& bytes) {
    const std::filesystem::path config = Folder() / "Config";
    WriteBytes(config / CKernelSettings::GetFileName(0), bytes);
    std::vector<std::string> before;
    {
        CKernelSettings settings(config, 0);
        // A plain password is hashed and saved at once; a stored form stays as it is.
        const std::string stored = settings.ReadRemotePassword();
        FUZZ_CHECK(stored.find('$') != std::string::npos || stored.empty());
        before = Values([&](const char* key, std::string& value) {
            return settings.GetSetting(key, value, "");
        });
        settings.SetSetting("Fuzz", "1");
        // The lookups above also run on a configuration that failed to load. Only the comparison
        // is skipped then, or when the save fails.
        if (!settings.Save() || !settings.GetLoadFailure().empty())
            return;
    }
    CKernelSettings again(config, 0);
    FUZZ_CHECK(again.GetLoadFailure().empty());
    FUZZ_CHECK(Values([&](const char* key, std::string& value) {
                   return again.GetSetting(key, value, "");
               }) == before);
}

// The texts and the arguments of FormatText disagree on purpose. In lgText_Format, %s, %u, %ld and
// %x take "name", 12, -7 and 255, which leaves nothing for %5.2s; lgLabel_OK has no marks at all,
// and the %d of lgLabel_Laps meets a string.
constexpr LanguagePair kEnglish[] = {
    {"lgLabel_OK", "OK"},
    {"lgLabel_Laps", "%d Laps"},
    {"lgText_Format", "%s scored %u points at %ld (%x) %5.2s %%"},
};

void CheckLanguageFile(const std::string& bytes) {
    const std::filesystem::path file = Folder() / "Languages" / "fuzz.lang";
    WriteBytes(file, bytes);
    CLanguages languages;
    languages.LoadLanguages(kEnglish, std::size(kEnglish), "/nonexistent");
    languages.AddLanguage(19, 0, "Fuzz", file.string());
    languages.SelectLanguage(19);
    for (const LanguagePair& pair : kEnglish) {
        // The results are dropped because the file may replace any text; what counts is that the
        // calls return.
        languages.GetText(pair.key);
        languages.FormatText(pair.key, "name", 12, -7, 255);
        languages.GetTextArg(pair.key, "x");
    }
    // The lambda runs at once, so the round trip starts from bytes the loaded table wrote itself,
    // not from the raw input.
    CheckSerializeRoundTrip<CLanguages>(
        [&] {
            CVxBuffer buffer(64);
            languages.Serialize(buffer, false);
            return BufferBytes(buffer);
        }(),
        [] { return CLanguages(); });
}

void CheckSealedSecret(const std::string& bytes) {
    const std::optional<std::string> opened = Sealer().Open(bytes, "KTX/Password");
    // Holds one way only: bytes in the sealed form may still fail to open, but whatever opened
    // must have that form.
    FUZZ_CHECK(!opened || CSecretSealer::IsSealed(bytes));
    const std::optional<std::string> sealed = Sealer().Seal(bytes, "KTX/Password");
    // Sealing has to work for any bytes, including none and a text that is itself already sealed.
    FUZZ_CHECK(sealed && CSecretSealer::IsSealed(*sealed));
    // Compares optionals, so a failed open never equals the expected value, not even when the
    // secret is empty.
    FUZZ_CHECK(Sealer().Open(*sealed, "KTX/Password") == std::optional<std::string>(bytes));
}

}  // namespace

// Has the program's own classes write the files, then puts the kind byte in front of what they
// wrote, the layout LLVMFuzzerTestOneInput takes apart.
std::vector<std::string> MakeFuzzSeeds() {
    std::vector<std::string> seeds;
    auto fileOf = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    {
        const std::filesystem::path path = Folder() / "seed" / "Settings.xml";
        std::filesystem::create_directories(path.parent_path());
        CZelSettings settings;
        settings.Load(path.string());
        // The value holds characters that XML has to escape, so the seed carries escapes for the
        // fuzzer to alter.
        settings.SetString("KTX/Hostname", "track <1> & \"2\"");
        settings.SetString("KTX/Decoders/Count", "4");
        settings.Save(path.string());
        seeds.push_back(std::string(1, kModuleSettings) + fileOf(path));
    }
    {
        const std::filesystem::path config = Folder() / "seed" / "Config";
        std::filesystem::create_directories(config);
        CKernelSettings settings(config, 0);
        settings.SetSetting("Remote", "plain");
        settings.SetSetting("Port", "50000");
        settings.Save();
        seeds.push_back(std::string(1, kKernelConfiguration) +
                        fileOf(config / CKernelSettings::GetFileName(0)));
    }
    {
        const std::filesystem::path path = Folder() / "seed" / "dutch.lang";
        CLanguages::WriteLanguageFile(path.string(), 0, 19, "Nederlands",
                                      {{"lgLabel_OK", "Goed"},
                                       {"lgLabel_Laps", "%d Ronden"},
                                       {"lgText_Format", "%s %d"}});
        seeds.push_back(std::string(1, kLanguageFile) + fileOf(path));
    }
    seeds.push_back(std::string(1, kSealedSecret) +
                    Sealer().Seal("quarp", "KTX/Password").value_or(std::string()));
    seeds.push_back(std::string(1, kSealedSecret) + "Lx9-quarp-ZT4");
    // Safe only after the last fileOf call. The sealer's folder is a different one, so its key
    // stays for the checks.
    std::filesystem::remove_all(Folder() / "seed");
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // The modulo makes every byte valid: 6 % 4 is 2, a language file. A new kind needs a case
    // here, or its inputs pass unchecked.
    switch (input.Byte() % kKinds) {
        case kModuleSettings:
            CheckModuleSettings(input.Rest());
            break;
        case kKernelConfiguration:
            CheckKernelConfiguration(input.Rest());
            break;
        case kLanguageFile:
            CheckLanguageFile(input.Rest());
            break;
        case kSealedSecret:
            CheckSealedSecret(input.Rest());
            break;
    }
    return 0;
}
