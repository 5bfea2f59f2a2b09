// Stand-in for the front end until its real build exists: marks which page is running.
const page = document.getElementById("app") ? "index" : "background";
document.documentElement.dataset.placeholderPage = page;
