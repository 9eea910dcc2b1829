/*
 * Wraps one plug-in exporter so that nothing it throws reaches the rest of the program: each call
 * into its interface is caught and answers as a failure (0, false or empty text). The constructor
 * loads the format's module. The destructor releases the exporter and then unloads the module, but
 * only if the load succeeded. Texts travel through HostText. Configuration pages are gathered by
 * PageCollector, which copies each description because the exporter's own copy only lives for the
 * call.
 */
#include "export/ExporterInstance.h"

#include "core/MessageIds.h"
#include "core/StringTable.h"

namespace pm {

namespace {
// Message 531 as an error box with an OK button.
constexpr std::uint32_t kErrorBox = 2u << 16;
constexpr std::uint32_t kOkButton = 1u << 20;
}  // namespace

ExporterInstance::ExporterInstance(std::shared_ptr<const ExporterFormat> format,
                                   plugin::ExporterInterface* exporter, plugin::HostServices& host)
    : m_format(std::move(format)), m_exporter(exporter), m_host(host) {
    // Remembered so that the destructor unloads only a module this object actually loaded.
    m_loaded = m_format->module->load(m_host);
}

ExporterInstance::~ExporterInstance() {
    try {
        // The exporter is released first, while the module holding its code is still loaded.
        m_exporter->release();
    } catch (...) {
        // The run is over; a failure while letting go changes nothing for the user.
    }
    if (m_loaded) {
        m_format->module->unload();
    }
}

std::int32_t ExporterInstance::run(plugin::ExportSource& source, const char* outputPath) {
    try {
        return m_exporter->run(&source, outputPath);
    } catch (...) {
        // The message id is both the key of the text and, in the low bits, part of the box's
        // flags.
        const std::string text = strings::text(static_cast<int>(msg::kExporterFailed));
        m_host.messageBox(msg::kExporterFailed | kErrorBox | kOkButton, text.c_str());
        return 0;
    }
}

std::string ExporterInstance::presetName() const {
    try {
        const char* name = m_exporter->presetName();
        return name ? name : "";
    } catch (...) {
        return {};
    }
}

std::int32_t ExporterInstance::capabilities() const {
    try {
        return m_exporter->capabilities();
    } catch (...) {
        return 0;
    }
}

bool ExporterInstance::loadSettings(StoreKey* settings) const {
    try {
        return m_exporter->loadSettings(settings) != 0;
    } catch (...) {
        return false;
    }
}

bool ExporterInstance::saveSettings(StoreKey* settings) const {
    try {
        return m_exporter->saveSettings(settings) != 0;
    } catch (...) {
        return false;
    }
}

std::string ExporterInstance::configurationSummary() const {
    HostText text;
    try {
        m_exporter->configurationSummary(&text);
    } catch (...) {
        return {};
    }
    return text.text();
}

bool ExporterInstance::outputAudioFormat(plugin::AudioFormatDesc& format) const {
    // The exporter gets a zeroed description of the expected size; on failure the caller keeps
    // format tag 0, meaning no audio.
    format = plugin::AudioFormatDesc{};
    format.size = 24;
    try {
        return m_exporter->outputAudioFormat(&format) != 0;
    } catch (...) {
        return false;
    }
}

bool ExporterInstance::adjustFileName(std::string& path) const {
    // The exporter edits a copy; the caller's path changes only after a nonzero answer without a
    // throw.
    HostText text(path);
    try {
        if (m_exporter->adjustFileName(&text) == 0) {
            return false;
        }
    } catch (...) {
        return false;
    }
    path = text.text();
    return true;
}

namespace {

// Collects the pages an exporter describes; windows it would add are not taken.
class PageCollector final : public plugin::PageSite {
public:
    virtual ~PageCollector() = default;
    void* sheetWindow() override { return nullptr; }
    std::int32_t addPage(void*) override { return 0; }
    std::int32_t addDescribedPage(const plugin::PageDescription* page) override {
        // A negative count, or a positive count with no fields, is refused; 0 tells the exporter
        // its page was not taken.
        if (page == nullptr || page->fieldCount < 0 || (page->fieldCount > 0 && !page->fields)) {
            return 0;
        }
        ConfigurationPage copy;
        copy.title = page->title ? page->title : "";
        for (std::int32_t i = 0; i < page->fieldCount; ++i) {
            const plugin::SettingField& f = page->fields[i];
            // A field without a key is skipped, since the key names the settings value it edits.
            if (f.key == nullptr) {
                continue;
            }
            ConfigurationPage::Field field;
            field.kind = f.kind;
            field.key = f.key;
            field.label = f.label ? f.label : f.key;
            field.minimum = f.minimum;
            field.maximum = f.maximum;
            field.tip = f.tip ? f.tip : "";
            // Splits the choices at each '\n': "fast\nslow\n" gives "fast" and "slow", with no
            // empty entry after the final newline.
            for (const char* at = f.choices; at != nullptr && *at != '\0';) {
                const char* end = at;
                while (*end != '\0' && *end != '\n') {
                    ++end;
                }
                field.choices.emplace_back(at, end);
                at = *end == '\n' ? end + 1 : end;
            }
            copy.fields.push_back(std::move(field));
        }
        pages.push_back(std::move(copy));
        return 1;
    }
    std::vector<ConfigurationPage> pages;
};

}  // namespace

std::vector<ConfigurationPage> ExporterInstance::configurationPages() const {
    PageCollector collector;
    try {
        m_exporter->createConfigurationPages(&collector);
    } catch (...) {
        return {};
    }
    // Pages collected before a throw are dropped along with the collector.
    return collector.pages;
}

}  // namespace pm
