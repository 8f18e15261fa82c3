// Must not compile in an engine target.
#include <QtWidgets/QWidget>
