/*
 * Points the program's home variable at a fresh temporary folder while the object lives, then
 * restores the earlier value, or unsets the variable if it had none.
 */
#include "support/TestHome.h"

TestHome::TestHome()
    : m_previous(qgetenv("QUARRIMONDEL_HOME"))
    , m_hadPrevious(qEnvironmentVariableIsSet("QUARRIMONDEL_HOME"))
{
    qputenv("QUARRIMONDEL_HOME", m_dir.path().toUtf8());
}

TestHome::~TestHome()
{
    if (m_hadPrevious)
        qputenv("QUARRIMONDEL_HOME", m_previous);
    else
        qunsetenv("QUARRIMONDEL_HOME");
}
