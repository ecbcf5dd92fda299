// A Qt header outside the platform: must not compile.
#include <QString>
