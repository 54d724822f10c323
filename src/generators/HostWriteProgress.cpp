/*
 * Shows a writer's progress in a host progress window that `start` opens and `finish` closes; in
 * automated runs, or when the host gives no window, every call after `start` does nothing.
 */
#include "generators/HostWriteProgress.h"

#include "foundation/AppInfo.h"
#include "foundation/Translator.h"
#include "store/StoreHost.h"
#include "store/StoreProgress.h"

HostWriteProgress::HostWriteProgress() = default;

HostWriteProgress::~HostWriteProgress() = default;

void HostWriteProgress::start(int captionText, int labelText, qint64 maximum)
{
    // Closes the window of any earlier start before a new one is opened, even when none follows.
    m_window.reset();
    if (AppInfo::isAutomated())
        return;
    m_window = StoreHost::current().openProgress(Translator::text(captionText));
    if (!m_window)
        return;
    m_window->setLabel(Translator::text(labelText));
    m_window->setMaximum(maximum);
    m_window->setBarVisible(true);
}

void HostWriteProgress::label(int labelText)
{
    if (m_window)
        m_window->setLabel(Translator::text(labelText));
}

void HostWriteProgress::setMaximum(qint64 maximum)
{
    if (m_window)
        m_window->setMaximum(maximum);
}

void HostWriteProgress::value(qint64 count)
{
    if (m_window)
        m_window->setValue(count);
}

void HostWriteProgress::finish()
{
    m_window.reset();
}
