// The matrix dialog and its editor, answered from the running dialog: the
// list and the choice, new matrices and the name rule, removal with
// confirmation, and the cells that write through the semiring.
#include "gui_support.h"
#include "gui_support_matrix.h"
#include "model.list.h"
#include "model.matrices.h"
#include "model.semirings.h"
#include "prop.h"
#include "support.h"
#include "view.h"
#include "view.main.h"
#include "view.matrix.dialog.h"
#include "view.utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using guisupport::DialogAnswerer;
using guisupport::entry_text;
using guisupport::find_all;
using guisupport::pass_focus_through;
using guisupport::tooltip_of;
using testsupport::matrix_text;
using testsupport::Program;

using guisupport::close_main_window;
using guisupport::start_view;
namespace {

using Grid = std::vector<std::vector<GtkWidget *>>;
using Texts = std::vector<std::vector<std::string>>;

const char *const Title = "Select or enter a matrix";

// Counts the announcements of the matrix list (changes of selection and
// m_matrices_announce_selected_changed).
int announced = 0;
void count_announcement() {
  announced++;
}

struct Dialog {
  GtkWidget *window = nullptr;
  GtkWidget *list = nullptr;
  GtkTreeSelection *selection = nullptr;
  GtkWidget *add = nullptr, *remove = nullptr;
  GtkWidget *spin = nullptr;
  Grid cells;

  std::vector<std::string> names() const {
    std::vector<std::string> result;
    GtkTreeModel *model = gtk_tree_view_get_model(GTK_TREE_VIEW(list));
    GtkTreeIter iter;
    guint k = 0;
    for (gboolean ok = gtk_tree_model_get_iter_first(model, &iter); ok;
         ok = gtk_tree_model_iter_next(model, &iter), k++) {
      guint index = 0;
      char *name = nullptr;
      gtk_tree_model_get(model, &iter, 0, &index, 1, &name, -1);
      EXPECT_EQ(index, k); // column 0 is the position in the collection
      result.push_back(name);
      g_free(name);
    }
    return result;
  }
  int highlighted() const { return v_get_selected_list_item_index(selection); }
  void highlight(int row) const {
    GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_selection_select_path(selection, path);
    gtk_tree_path_free(path);
  }
  int size() const { return gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(spin)); }
  // The texts of the visible cells, which form a square.
  Texts shown() const {
    Texts texts;
    for (const auto &row : cells) {
      std::vector<std::string> line;
      for (GtkWidget *cell : row)
        if (gtk_widget_get_visible(cell))
          line.push_back(entry_text(cell));
      if (!line.empty())
        texts.push_back(line);
    }
    return texts;
  }
  // Types text into cell (i, j) and moves the focus on.
  void edit(guint i, guint j, const std::string &text) const {
    gtk_entry_set_text(GTK_ENTRY(cells[i][j]), text.c_str());
    pass_focus_through(cells[i][j]);
  }
  // Presses "New" and answers the name prompt with the name.
  void add_named(const std::string &name, gint response = GTK_RESPONSE_ACCEPT) const {
    guisupport::when_shown("Matrix name", [name, response](GtkWidget *prompt) {
      auto entries = find_all(prompt, GTK_TYPE_ENTRY);
      ASSERT_EQ(entries.size(), 1u);
      gtk_entry_set_text(GTK_ENTRY(entries[0]), name.c_str());
      gtk_dialog_response(GTK_DIALOG(prompt), response);
    });
    gtk_button_clicked(GTK_BUTTON(add));
  }
};

Dialog parts(GtkWidget *window) {
  Dialog d;
  d.window = window;
  d.list = find_all(window, GTK_TYPE_TREE_VIEW).at(0);
  d.selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(d.list));
  d.add = guisupport::find_button(window, "New");
  d.remove = guisupport::find_button(window, "Remove");
  d.spin = find_all(window, GTK_TYPE_SPIN_BUTTON).at(0);
  d.cells = guisupport::grid_cells(find_all(window, GTK_TYPE_TABLE).at(0));
  return d;
}

// Opens the dialog, runs action on it once it shows, then answers it.
void with_dialog(gint response, std::function<void(const Dialog &)> action) {
  guisupport::when_shown(Title, [response, action](GtkWidget *window) {
    action(parts(window));
    gtk_dialog_response(GTK_DIALOG(window), response);
  });
  v_show_matrix_dialog();
  EXPECT_EQ(guisupport::visible_window(Title), nullptr);
}

std::string text_of(MMatrix *m, guint i, guint j) {
  char *text = m->semiring->to_string(m->rows[i][j]);
  std::string result = text;
  g_free(text);
  return result;
}

MMatrix *matrix_named(const std::string &name) {
  for (guint i = 0; i < m_matrices_length(); i++)
    if (name == m_matrices_get(i)->name)
      return m_matrices_get(i);
  return nullptr;
}

class MatrixDialog : public testing::Test {
protected:
  void open(guint max, const std::vector<std::string> &semirings,
            const std::vector<std::pair<std::string, std::string>> &files) {
    program = std::make_unique<Program>(max, semirings, std::vector<std::string>{"dunmere"});
    for (const auto &[name, text] : files)
      program->dir.write("matrices/" + name, text);
    start_view();
    ASSERT_TRUE(program->select_algorithm("dunmere"));
    ASSERT_TRUE(program->select_semiring(semirings.at(0)));
    m_matrices_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, count_announcement);
  }
  void TearDown() override {
    if (v_get_main_window() != nullptr)
      close_main_window();
  }
  std::unique_ptr<Program> program;
};

TEST_F(MatrixDialog, ShowsTheCollectionAndOkSelectsTheHighlightedMatrix) {
  open(4, {"boolean"},
       {{"First.boolean.matrix", matrix_text({{"1", "0"}, {"0", "1"}})},
        {"Second.boolean.matrix",
         matrix_text({{"0", "1", "0"}, {"0", "0", "1"}, {"1", "0", "0"}})}});
  // No matrix selected: the first row is highlighted and shown.
  with_dialog(GTK_RESPONSE_ACCEPT, [](const Dialog &d) {
    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(d.window)));
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(d.window)), v_get_main_window());
    EXPECT_NE(guisupport::find_button(d.window, "OK"), nullptr);
    EXPECT_NE(guisupport::find_button(d.window, "Cancel"), nullptr);
    EXPECT_NE(guisupport::find_label(d.window, "Please select a matrix from the list below or "
                                               "press 'New' to create a new matrix."),
              nullptr);
    EXPECT_NE(guisupport::find_label(d.window, "Available matrices:"), nullptr);
    EXPECT_TRUE(gtk_widget_has_focus(d.list) || gtk_widget_is_focus(d.list));
    EXPECT_EQ(d.names(), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(d.highlighted(), 0);
    EXPECT_TRUE(gtk_widget_get_sensitive(d.remove));
    EXPECT_TRUE(gtk_widget_get_sensitive(d.spin));
    EXPECT_EQ(d.size(), 2);
    EXPECT_EQ(d.shown(), (Texts{{"1", "0"}, {"0", "1"}}));
    d.highlight(1);
    EXPECT_EQ(d.size(), 3);
    EXPECT_EQ(d.shown(), (Texts{{"0", "1", "0"}, {"0", "0", "1"}, {"1", "0", "0"}}));
  });
  EXPECT_EQ(m_matrices_get_selected_index(), 1);

  // The next opening highlights the selected matrix; Cancel changes no
  // selection.
  with_dialog(GTK_RESPONSE_REJECT, [](const Dialog &d) {
    EXPECT_EQ(d.highlighted(), 1);
    d.highlight(0);
  });
  EXPECT_EQ(m_matrices_get_selected_index(), 1);
  // Closing the window counts as Cancel too.
  with_dialog(GTK_RESPONSE_DELETE_EVENT, [](const Dialog &d) {
    EXPECT_EQ(d.highlighted(), 1);
    d.highlight(0);
  });
  EXPECT_EQ(m_matrices_get_selected_index(), 1);

  // OK without a highlighted row leaves no matrix selected; the editor is
  // then empty.
  with_dialog(GTK_RESPONSE_ACCEPT, [](const Dialog &d) {
    gtk_tree_selection_unselect_all(d.selection);
    EXPECT_FALSE(gtk_widget_get_sensitive(d.remove));
    EXPECT_FALSE(gtk_widget_get_sensitive(d.spin));
    EXPECT_EQ(d.size(), 4);
    for (const auto &row : d.cells)
      for (GtkWidget *cell : row) {
        EXPECT_TRUE(gtk_widget_get_visible(cell));
        EXPECT_FALSE(gtk_widget_get_sensitive(cell));
        EXPECT_EQ(entry_text(cell), "");
      }
  });
  EXPECT_EQ(m_matrices_get_selected_index(), -1);
}

// Accepted and refused names: the error box for a refused one, a new row
// with a zero matrix of the largest size for an accepted one.
TEST_F(MatrixDialog, NewMatrixNamesFollowTheNameRule) {
  open(3, {"boolean"}, {{"First.boolean.matrix", matrix_text({{"1"}})}});
  with_dialog(GTK_RESPONSE_REJECT, [](const Dialog &d) {
    DialogAnswerer errors("Error", GTK_RESPONSE_ACCEPT);
    struct Case {
      std::string name;
      bool accepted;
    };
    const std::vector<Case> cases = {{"", false},    {"a b", false},      {"a-b", false},
                                     {"a.b", false}, {"\xc3\xa4", false}, {"First", false},
                                     {"_", true},    {"x", true},         {"a_1B", true},
                                     {"123", true},  {"first", true},     {"x", false}};
    std::vector<std::string> expected = {"First"};
    int refused = 0;
    for (const Case &c : cases) {
      SCOPED_TRACE("name \"" + c.name + "\"");
      d.add_named(c.name);
      EXPECT_EQ(guisupport::visible_window("Matrix name"), nullptr);
      if (c.accepted)
        expected.push_back(c.name);
      else
        refused++;
      ASSERT_EQ(errors.count(), refused);
      EXPECT_EQ(d.names(), expected);
      EXPECT_EQ(m_matrices_length(), expected.size());
      if (c.accepted) {
        // The new row is highlighted and shows a zero matrix of size 3.
        EXPECT_EQ(d.highlighted(), static_cast<int>(expected.size()) - 1);
        EXPECT_TRUE(gtk_widget_get_sensitive(d.remove));
        EXPECT_EQ(d.size(), 3);
        EXPECT_EQ(d.shown(), (Texts(3, {"0", "0", "0"})));
        EXPECT_EQ(m_matrices_get(expected.size() - 1)->name, c.name);
      }
    }
    EXPECT_EQ(errors.messages().at(0),
              "The entered name is not allowed.\n\nPlease retry choosing another name "
              "considering that a matrix name must not be empty, should only consist of "
              "letters, numbers and '_' and that it must not already exist.");
    // Cancel in the prompt adds nothing.
    d.add_named("fresh", GTK_RESPONSE_REJECT);
    EXPECT_EQ(d.names(), expected);
    EXPECT_EQ(errors.count(), refused);
  });
  // Cancel leaves the additions in place; they are written with the others.
  EXPECT_EQ(m_matrices_length(), 6u);
  program->stop();
  EXPECT_TRUE(testsupport::exists(program->matrices() + "/a_1B.boolean.matrix"));
}

// Removal asks first; "No" keeps the matrix, "Yes" removes it and its file.
TEST_F(MatrixDialog, RemovingAsksForConfirmation) {
  // Listed by name: Keep, then Toss.
  open(3, {"boolean"},
       {{"Keep.boolean.matrix", matrix_text({{"1"}})},
        {"Toss.boolean.matrix", matrix_text({{"0"}})}});
  const std::string toss_file = program->matrices() + "/Toss.boolean.matrix";
  m_matrices_select(1);
  with_dialog(GTK_RESPONSE_REJECT, [&](const Dialog &d) {
    EXPECT_EQ(d.highlighted(), 1);
    {
      DialogAnswerer no("Confirmation", GTK_RESPONSE_REJECT);
      gtk_button_clicked(GTK_BUTTON(d.remove));
      ASSERT_EQ(no.count(), 1);
      EXPECT_EQ(no.messages()[0], "Should the following matrix really be removed?\nKeep in mind "
                                  "that this process can not be undone.\n\nMatrix name:\tToss");
    }
    EXPECT_EQ(d.names(), (std::vector<std::string>{"Keep", "Toss"}));
    EXPECT_EQ(d.highlighted(), 1);
    EXPECT_TRUE(testsupport::exists(toss_file));

    DialogAnswerer yes("Confirmation", GTK_RESPONSE_ACCEPT);
    gtk_button_clicked(GTK_BUTTON(d.remove));
    ASSERT_EQ(yes.count(), 1);
    EXPECT_EQ(d.names(), (std::vector<std::string>{"Keep"}));
    EXPECT_FALSE(testsupport::exists(toss_file));
    EXPECT_EQ(d.highlighted(), -1);
    EXPECT_FALSE(gtk_widget_get_sensitive(d.remove));
    EXPECT_FALSE(gtk_widget_get_sensitive(d.spin));
    EXPECT_EQ(entry_text(d.cells[0][0]), "");
    EXPECT_FALSE(gtk_widget_get_sensitive(d.cells[0][0]));

    // The only matrix left.
    d.highlight(0);
    gtk_button_clicked(GTK_BUTTON(d.remove));
    ASSERT_EQ(yes.count(), 2);
    EXPECT_TRUE(d.names().empty());
    EXPECT_FALSE(gtk_widget_get_sensitive(d.remove));
  });
  // The removed selected matrix is no longer selected, Cancel or not.
  EXPECT_EQ(m_matrices_length(), 0u);
  EXPECT_EQ(m_matrices_get_selected_index(), -1);
  // An empty list: nothing highlighted, the editor empty.
  with_dialog(GTK_RESPONSE_ACCEPT, [](const Dialog &d) {
    EXPECT_EQ(d.highlighted(), -1);
    EXPECT_FALSE(gtk_widget_get_sensitive(d.spin));
    EXPECT_FALSE(gtk_widget_get_sensitive(d.remove));
    EXPECT_EQ(d.shown(), (Texts(3, {"", "", ""})));
  });
  EXPECT_EQ(m_matrices_get_selected_index(), -1);
}

// The list is rebuilt when the semiring changes, also while it is hidden.
TEST_F(MatrixDialog, ListFollowsTheSelectedSemiring) {
  open(3, {"boolean", "probability"},
       {{"Bool.boolean.matrix", matrix_text({{"1"}})},
        {"Half.probability.matrix", matrix_text({{"1/2"}})},
        {"Third.probability.matrix", matrix_text({{"1/3"}})}});
  with_dialog(GTK_RESPONSE_ACCEPT,
              [](const Dialog &d) { EXPECT_EQ(d.names(), (std::vector<std::string>{"Bool"})); });
  ASSERT_EQ(m_matrices_get_selected_index(), 0);
  ASSERT_TRUE(program->select_semiring("probability"));
  with_dialog(GTK_RESPONSE_REJECT, [](const Dialog &d) {
    EXPECT_EQ(d.names(), (std::vector<std::string>{"Half", "Third"}));
    EXPECT_EQ(d.highlighted(), 0);
    EXPECT_EQ(d.shown(), (Texts{{"1/2"}}));
  });
}

// Each semiring reads the cell texts: a text is taken only when all of it
// but blanks at its end forms one element; it then stays as typed and is announced once.  A
// refused text brings back the element's own text and announces nothing.
TEST_F(MatrixDialog, CellsAcceptOnlyWholeElements) {
  struct Edit {
    std::string typed;
    bool accepted;
    std::string stored; // the element's text afterwards
  };
  struct Case {
    std::string semiring, initial;
    std::vector<Edit> edits;
  };
  const std::vector<Case> cases = {
      {"boolean", "0", {{"1", true, "1"}, {"10", false, "0"}, {"", false, "0"}}},
      {"probability",
       "1/2",
       {{"+1/4", true, "1/4"}, {"2/4", true, "2/4"}, {"3/2", false, "1/2"}, {"1.5", false, "1/2"}}},
      {"capacity", "3", {{"oo", true, "oo"}, {"-2", false, "3"}, {"oo ", true, "oo"}}},
      {"frimmel", "4", {{"-oo", true, "-oo"}, {"-2", false, "4"}, {"", false, "4"}}},
      {"invert", "1", {{"u", true, "u"}, {"-3/4", true, "-3/4"}, {"u1", false, "1"}}},
      {"lexorin", "a", {{"(a+b)*d", true, "(a+b)*d"}, {"a b", false, "a"}, {"", false, "a"}}},
  };
  std::vector<std::string> ids;
  std::vector<std::pair<std::string, std::string>> files;
  for (const Case &c : cases) {
    ids.push_back(c.semiring);
    files.emplace_back("E." + c.semiring + ".matrix",
                       matrix_text(Texts(2, {c.initial, c.initial})));
  }
  open(3, ids, files);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.semiring);
    ASSERT_TRUE(program->select_semiring(c.semiring));
    with_dialog(GTK_RESPONSE_REJECT, [&c](const Dialog &d) {
      MMatrix *m = matrix_named("E");
      ASSERT_NE(m, nullptr);
      guint k = 0;
      for (const Edit &e : c.edits) {
        SCOPED_TRACE("typed \"" + e.typed + "\"");
        const guint i = k / 2, j = k % 2;
        k++;
        announced = 0;
        d.edit(i, j, e.typed);
        EXPECT_EQ(announced, e.accepted ? 1 : 0);
        EXPECT_EQ(entry_text(d.cells[i][j]), e.accepted ? e.typed : c.initial);
        EXPECT_EQ(text_of(m, i, j), e.stored);
      }
    });
  }
}

// The size spin button: lowering hides rows and columns and keeps their
// elements; raising shows them again.  Each change is announced once.
TEST_F(MatrixDialog, SizeChangesKeepTheHiddenValues) {
  Texts five;
  for (int i = 0; i < 5; i++) {
    five.emplace_back();
    for (int j = 0; j < 5; j++)
      five.back().push_back(std::to_string(i) + "/" + std::to_string(j + 5));
  }
  open(5, {"probability"}, {{"Five.probability.matrix", matrix_text(five)}});
  with_dialog(GTK_RESPONSE_ACCEPT, [&five](const Dialog &d) {
    MMatrix *m = m_matrices_get(0);
    EXPECT_EQ(d.shown(), five);
    announced = 0;
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(d.spin), 3);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(m->size, 3u);
    EXPECT_EQ(d.shown(),
              (Texts{{"0/5", "0/6", "0/7"}, {"1/5", "1/6", "1/7"}, {"2/5", "2/6", "2/7"}}));
    EXPECT_FALSE(gtk_widget_get_visible(d.cells[4][0]));
    EXPECT_FALSE(gtk_widget_get_visible(d.cells[0][3]));
    EXPECT_EQ(text_of(m, 4, 4), "4/9");
    announced = 0;
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(d.spin), 5);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(m->size, 5u);
    EXPECT_EQ(d.shown(), five);
    // The spin button cannot be typed into, nor leave its range.
    EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(d.spin)));
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(d.spin), 9);
    EXPECT_EQ(m->size, 5u);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(d.spin), 0);
    EXPECT_EQ(m->size, 1u);
  });
  EXPECT_EQ(m_matrices_get_selected()->size, 1u);
}

// Tooltips carry texts longer than five bytes; showing another matrix
// removes the ones that no longer apply.  Highlighting a matrix whose size
// equals the current one changes no visibility.
TEST_F(MatrixDialog, TooltipsFollowTheShownMatrix) {
  open(3, {"probability"},
       {{"Long.probability.matrix", matrix_text({{"12/345", "1/2"}, {"0", "12345/99999"}})},
        {"Short.probability.matrix", matrix_text({{"1/3", "1/4"}, {"1/5", "1/6"}})},
        {"Wide.probability.matrix", matrix_text({{"1/" + std::string(1500, '7')}})}});
  with_dialog(GTK_RESPONSE_REJECT, [](const Dialog &d) {
    EXPECT_EQ(d.shown(), (Texts{{"12/345", "1/2"}, {"0", "12345/99999"}}));
    EXPECT_EQ(tooltip_of(d.cells[0][0]), "12/345");
    EXPECT_EQ(tooltip_of(d.cells[0][1]), "");
    EXPECT_EQ(tooltip_of(d.cells[1][1]), "12345/99999");
    // Hidden cells carry their elements' texts as well.
    EXPECT_EQ(entry_text(d.cells[2][2]), "0");
    d.highlight(1);
    EXPECT_EQ(tooltip_of(d.cells[0][0]), "");
    EXPECT_EQ(tooltip_of(d.cells[1][1]), "");
    EXPECT_TRUE(gtk_widget_get_visible(d.cells[1][1]));
    EXPECT_FALSE(gtk_widget_get_visible(d.cells[2][2]));
    // An edit leaves the tooltip as it was until the matrix is shown again.
    d.edit(0, 0, "1/100000");
    EXPECT_EQ(tooltip_of(d.cells[0][0]), "");
    d.highlight(0);
    d.highlight(1);
    EXPECT_EQ(tooltip_of(d.cells[0][0]), "1/100000");
    // A text without blanks is wrapped, within a projector's screen.
    d.highlight(2);
    const guisupport::TooltipShown wide = guisupport::tooltip_shown(d.cells[0][0]);
    EXPECT_EQ(wide.text, "1/" + std::string(1500, '7'));
    EXPECT_GT(wide.width, 0);
    EXPECT_LT(wide.width, 1000);
    EXPECT_GT(wide.lines, 10);
  });
}

// A maximum size of 0: no cells, and the spin button can only show 0.
TEST_F(MatrixDialog, MaximumSizeZero) {
  open(0, {"boolean"}, {{"Z.boolean.matrix", matrix_text({})}});
  with_dialog(GTK_RESPONSE_ACCEPT, [](const Dialog &d) {
    EXPECT_EQ(d.names(), (std::vector<std::string>{"Z"}));
    EXPECT_EQ(d.size(), 0);
    d.add_named("Y");
    EXPECT_EQ(d.names(), (std::vector<std::string>{"Z", "Y"}));
    EXPECT_EQ(d.highlighted(), 1);
    EXPECT_EQ(d.size(), 0);
  });
  EXPECT_EQ(m_matrices_get_selected_index(), 1);
  EXPECT_EQ(m_matrices_get_selected()->size, 0u);
}

} // namespace
